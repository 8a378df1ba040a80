// Pictures of the built screens for a person to look at: onboarding, home, month (overview and bills),
// calendar, … and the attachment viewer on the example household, at 390×844 and 1440×900, light and
// dark; on phones also the end of each page. `make screenshots` runs it:
//   node tests/e2e/screenshots.mjs LORVA_BINARY OUT_DIR [NAME_PREFIX]
// With NAME_PREFIX only the pages whose names start with it are taken (and no onboarding).
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const [binary, out, only] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, "..", "..", "web", "node_modules", "noop.js"))("playwright-core");
const NOW = "2026-03-10T09:30:00";
const SIZES = { phone: { width: 390, height: 844 }, wide: { width: 1440, height: 900 } };
// [name, route, what runs on the page before the picture (opens a dialog)]
const PAGES = [
  ["home", "/"],
  ["month", "/mes"],
  ["bills", "/mes?ver=contas"],
  ["calendar", "/calendario"],
  ["registry", "/cadastros"],
  ["transactions", "/lancamentos"],
  ["editor", "/lancamentos?novo=gasto", (page) => page.getByRole("dialog").first().waitFor()],
  ["quick-entry", "/lancamentos", async (page) => {
    await page.locator("body").press("n");
    await page.getByRole("dialog").first().waitFor();
  }],
  ["income", "/renda"],
  ["budget", "/orcamento"],
  ["goals", "/metas"],
  ["investments", "/investimentos"],
  ["debts", "/dividas"],
  ["despesas", "/contas"],
  ["despesa-editor", "/contas", async (page) => {
    await page.getByRole("button", { name: "Nova despesa" }).first().click();
    await page.getByRole("dialog", { name: "Nova despesa (se repete)" }).waitFor();
  }],
  ["despesa-detalhe", "/contas?conta=exemplo-energia"],
  // The attachment viewer on the bill's two papers (see SAMPLE_FILES): a photo and a PDF.
  ["viewer-image", "/contas?conta=exemplo-energia", async (page) => {
    await page.getByRole("button", { name: /^comprovante-energia\.jpg,/ }).click();
    await page.waitForFunction(() => document.querySelector(".viewer-scroll img")?.complete);
  }],
  ["viewer-pdf", "/contas?conta=exemplo-energia", async (page) => {
    await page.getByRole("button", { name: /^fatura-energia\.pdf,/ }).click();
    await page.locator("[role=dialog] canvas").first().waitFor();
  }],
  ["cards", "/cartoes"],
  ["cards-open", "/cartoes", async (page) => {
    await page.locator(".bill-toggle, .group-row button[aria-expanded]").first().click();
    await page.locator(".card-detail").first().waitFor();
  }],
  ["parcelas", "/parcelas"],
  ["parcelas-detalhe", "/parcelas", async (page) => {
    await page.locator(".plan-open").first().click();
    await page.getByRole("dialog", { name: "Compra parcelada" }).waitFor();
  }],
  ["parcelas-editor", "/parcelas?novo", (page) => page.getByRole("dialog", { name: "Compra parcelada" }).waitFor()],
  ["parcelas-simulador", "/parcelas", async (page) => {
    await page.getByRole("button", { name: "Posso parcelar?" }).click();
    await page.getByLabel("Valor total").fill("120000");
    await page.locator(".sim-table").waitFor();
  }],
  ["data", "/dados"],
  ["data-check", "/conferencia"],
  ["settings", "/config"],
  ["settings-profile", "/config/perfil"],
  ["settings-look", "/config/aparencia"],
  ["settings-security", "/config/seguranca"],
  ["settings-notices", "/config/avisos"],
  // The import's review of a statement file (one of the engine's fixtures).
  ["import", "/importar", (page) => page.setInputFiles("input[type=file]", join(here, "..", "fixtures", "import", "aspas_saldo_sinal.csv")).then(() => page.waitForSelector(".import-rows"))],
  // "Revisar extrato" with two statement payments to answer, taken out again after the picture.
  ["review", "/lancamentos", async (page) => {
    await api(page, "upsertMany", { collection: "transactions", records: REVIEW_PAYMENTS });
    await page.locator(".review-banner").getByRole("button", { name: "Revisar" }).click();
    await page.getByRole("dialog", { name: "Revisar extrato" }).locator(".review-item").nth(1).waitFor();
  }, async (page) => {
    for (const { id } of REVIEW_PAYMENTS) await api(page, "remove", { collection: "transactions", id });
  }],
  // The home card "Revisar extrato", and the dialog with the installment purchases found in the statement.
  ["home-revisar", "/", async (page) => {
    await api(page, "upsertMany", { collection: "transactions", records: [...REVIEW_PAYMENTS, ...REVIEW_CHARGES] });
    await page.locator(".review-banner").waitFor();
  }, async (page) => {
    for (const { id } of [...REVIEW_PAYMENTS, ...REVIEW_CHARGES]) await api(page, "remove", { collection: "transactions", id });
  }],
  ["review-parcelas", "/", async (page) => {
    await api(page, "upsertMany", { collection: "transactions", records: REVIEW_CHARGES });
    await page.locator(".review-banner").getByRole("button", { name: "Revisar" }).click();
    await page.getByRole("dialog", { name: "Revisar extrato" }).locator(".review-found").nth(1).waitFor();
  }, async (page) => {
    for (const { id } of REVIEW_CHARGES) await api(page, "remove", { collection: "transactions", id });
  }],
];
const REVIEW_CHARGES = [
  { id: "shot-magalu-2", date: "2026-02-05", description: "MAGALU*MAGALU 02/10", amount: 349.9, type: "expense", institutionId: "exemplo-nubank", method: "credito" },
  { id: "shot-magalu-3", date: "2026-03-05", description: "MAGALU*MAGALU 03/10", amount: 349.9, type: "expense", institutionId: "exemplo-nubank", method: "credito" },
  { id: "shot-netshoes", date: "2026-03-02", description: "NETSHOES 01/04", amount: 120, type: "expense", institutionId: "exemplo-inter", method: "credito" },
];
const REVIEW_PAYMENTS = [
  { id: "shot-energia", date: "2026-03-06", description: "Pix enviado energia", amount: 236.4, type: "expense", institutionId: "exemplo-bb", method: "pix" },
  { id: "shot-internet", date: "2026-03-04", description: "Pagto internet", amount: 109.9, type: "expense", institutionId: "exemplo-bb", method: "pix" },
];
// LORVA_SHOTS=review,transactions takes only those pictures.
const ONLY = process.env.LORVA_SHOTS?.split(",");

/** An engine operation through the page's session. */
function api(page, op, args) {
  return page.evaluate(async ([o, a]) => {
    const r = await fetch("api/call/" + o, { method: "POST", body: JSON.stringify(a) });
    if (!r.ok) throw new Error((await r.json()).error);
  }, [op, args]);
}

function call(dir, op, args = {}) {
  const r = spawnSync(binary, ["call", op, "-", "--data-dir", dir, "--now", NOW], { input: JSON.stringify(args), encoding: "utf8" });
  if (r.status !== 0) throw new Error(`lorva call ${op}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

/** A data directory with the example household (onboarded unless `fresh`), in the given mode. */
function dataDir(theme, fresh) {
  const dir = mkdtempSync(join(tmpdir(), "lorva-shots-"));
  const doc = fresh ? call(dir, "getDocument") : call(dir, "exampleDocument");
  doc.settings = { ...doc.settings, theme };
  if (!fresh) {
    doc.profile = { ...doc.profile, name: "Ana Souza", completedAt: "2026-03-01T12:00:00.000Z" };
    doc.settings.legalAccepted = { version: "termos 1.0 · privacidade 1.0", at: "2026-03-01T12:00:00.000Z" };
  }
  call(dir, "replaceData", { document: doc });
  if (!fresh) call(dir, "addAttachments", { owner: "bill:exemplo-energia", kind: "comprovante", files: SAMPLE_FILES.slice(0, 1) });
  if (!fresh) call(dir, "addAttachments", { owner: "bill:exemplo-energia", kind: "nota", files: SAMPLE_FILES.slice(1) });
  return dir;
}

function serve(dir) {
  const child = spawn(binary, ["serve", "--data-dir", dir, "--now", NOW], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`lorva serve ended (${code})`)));
    createInterface({ input: child.stdout }).once("line", (address) => resolve({ address: address.trim(), child }));
  });
}

async function shoot(browser, theme, fresh, shots) {
  const dir = dataDir(theme, fresh);
  const { address, child } = await serve(dir);
  try {
    for (const [size, viewport] of Object.entries(SIZES)) {
      const context = await browser.newContext({ viewport, locale: "pt-BR", reducedMotion: "reduce", colorScheme: theme });
      const page = await context.newPage();
      await page.goto(address);
      await page.waitForSelector("#boot", { state: "detached" });
      for (const [name, route, before, after] of shots.filter(([name]) => !ONLY || ONLY.includes(name))) {
        await page.evaluate((r) => (location.hash = "#" + r), route);
        await page.waitForSelector(name === "onboarding" ? "[data-screen=onboarding]" : `section.page[data-route='${route.split("?")[0]}']:not([aria-busy])`);
        if (route.includes("conta=")) await page.getByRole("dialog").first().waitFor();
        if (before) await before(page);
        await page.evaluate(() => document.fonts.ready);
        await page.waitForFunction(() => [...document.querySelectorAll("figure.chart")].every((f) => f.dataset.ready === "1"));
        const file = join(out, `${name}-${size}-${theme}`);
        await page.screenshot({ path: file + ".png" });
        if (size === "phone" && (await page.evaluate(() => document.documentElement.scrollHeight > innerHeight + 40))) {
          await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
          await page.screenshot({ path: file + "-end.png" });
        }
        // A dialog left open would cover the next picture. A viewer stands over a detail: they close one at
        // a time, each once the history entry of the one above is gone (else going back reopens it).
        for (let open = await page.locator("[role=dialog]").count(); open; open = await page.locator("[role=dialog]").count()) {
          await page.keyboard.press("Escape");
          await page.waitForFunction((n) => {
            const left = document.querySelectorAll("[role=dialog]").length;
            return left < n && (history.state?.dialogDepth ?? 0) <= left;
          }, open);
        }
        if (after) await after(page);
      }
      await context.close();
    }
  } finally {
    child.kill("SIGTERM");
    rmSync(dir, { recursive: true, force: true });
  }
}

/** A photo of a payment receipt (JPEG) and the bill's invoice (PDF), both drawn by the browser. */
async function sampleFiles(browser) {
  const page = await browser.newPage({ viewport: { width: 560, height: 440 } });
  try {
    await page.setContent(RECEIPT_HTML);
    const photo = await page.screenshot({ type: "jpeg", quality: 85 });
    await page.setContent(INVOICE_HTML);
    const invoice = await page.pdf({ format: "A4", printBackground: true });
    return [
      { name: "comprovante-energia.jpg", type: "image/jpeg", data: photo.toString("base64") },
      { name: "fatura-energia.pdf", type: "application/pdf", data: invoice.toString("base64") },
    ];
  } finally {
    await page.close();
  }
}
const PAPER_STYLE = "body{margin:0;font:16px/1.5 sans-serif;color:#222}main{margin:28px;padding:28px;border:1px solid #bbb}h1{font-size:22px;margin:0 0 16px}dl{display:grid;grid-template-columns:auto 1fr;gap:6px 18px}dt{color:#666}dd{margin:0;font-weight:600}";
const RECEIPT_HTML = `<style>${PAPER_STYLE}body{background:#e9e4da}main{background:#fffdf6;transform:rotate(-1.5deg)}</style><main>
<h1>Comprovante de pagamento</h1><dl><dt>Conta</dt><dd>Energia elétrica</dd><dt>Empresa</dt><dd>Companhia de Luz do Estado</dd>
<dt>Vencimento</dt><dd>05/03/2026</dd><dt>Pago em</dt><dd>04/03/2026 às 18:42</dd><dt>Forma</dt><dd>Pix</dd>
<dt>Valor</dt><dd>R$ 210,00</dd><dt>Autenticação</dt><dd>E1840 3A7C2 99F01 5B6D8</dd></dl></main>`;
const INVOICE_HTML = `<style>${PAPER_STYLE}</style><main><h1>Fatura de energia elétrica — março de 2026</h1>
<dl><dt>Cliente</dt><dd>Ana Souza</dd><dt>Instalação</dt><dd>3004-118273</dd><dt>Leitura</dt><dd>12/02/2026 a 12/03/2026 (28 dias)</dd>
<dt>Consumo</dt><dd>232 kWh</dd><dt>Bandeira</dt><dd>Verde</dd><dt>Vencimento</dt><dd>05/03/2026</dd><dt>Total a pagar</dt><dd>R$ 210,00</dd></dl></main>`;

mkdirSync(out, { recursive: true });
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const SAMPLE_FILES = await sampleFiles(browser);
try {
  for (const theme of ["light", "dark"]) {
    if (!only) await shoot(browser, theme, true, [["onboarding", "/"]]);
    await shoot(browser, theme, false, only ? PAGES.filter(([name]) => name.startsWith(only)) : PAGES);
  }
} finally {
  await browser.close();
}
console.log(`screenshots: ${out}`);
