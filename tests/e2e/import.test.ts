// The statement import in Debian's Chromium against `lorva serve`, on the example household: a bank CSV
// chosen by keyboard is reviewed (found, ignored lines and why), imported with a toast, found whole as
// already there when chosen again, and the import undone; a file without movements says so and changes
// nothing; no serious accessibility fault at either size, light or dark.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { closeBrowser, launchBrowser, loadExample, openApp, seriousViolations, tempDir, type App, WIDE, PHONE } from "./support";

const FIXTURES = join(process.env.LORVA_SOURCE_DIR ?? process.cwd(), "tests", "fixtures", "import");
const CSV = join(FIXTURES, "aspas_saldo_sinal.csv");

before(() => launchBrowser());
after(() => closeBrowser());

const text = async (app: App, selector: string) => ((await app.page.locator(selector).first().textContent()) ?? "").replace(/\s+/g, " ").trim();
const transactions = async (app: App) => (await app.call<{ transactions: { description: string; institutionId?: string }[] }>("getDocument")).transactions;

async function importApp(options = WIDE, colorScheme: "light" | "dark" = "light"): Promise<App> {
  const dir = tempDir();
  loadExample(dir);
  const app = await openApp(dir, { ...options, colorScheme });
  await app.go("/importar");
  return app;
}

describe("importing a statement", () => {
  let app: App;
  before(async () => (app = await importApp()));
  after(() => app.close());

  test("a CSV is reviewed, imported, found again and the import undone", async () => {
    const page = app.page;
    const before = (await transactions(app)).length;

    // The account first, then the file, all from the keyboard.
    await page.getByRole("combobox", { name: "Conta / cartão de origem" }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("option", { name: "Conta BB" }).waitFor();
    const origin = page.getByRole("combobox", { name: "Conta / cartão de origem" });
    const activeText = () => origin.evaluate((b) => document.getElementById(b.getAttribute("aria-activedescendant") ?? "")?.textContent ?? "");
    for (let i = 0; i < 10 && (await activeText()) !== "Conta BB"; i++) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.getByRole("combobox", { name: "Conta / cartão de origem" }).filter({ hasText: "Conta BB" }).waitFor();
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "Escolher arquivo" }).focus();
    await page.keyboard.press("Enter");
    await (await chooser).setFiles(CSV);

    await page.locator(".import-rows").waitFor();
    assert.equal(await text(app, ".import-summary"), "3 encontrados");
    assert.equal(await text(app, ".import-ignored"), "2 linhas ignoradas: 2 de saldo.");
    assert.equal(await page.locator(".import-file").textContent(), "aspas_saldo_sinal.csv");
    assert.deepEqual(
      (await page.locator(".import-row .import-row-text .small").allTextContents()).map((t) => t.replace(/\s+/g, " ")),
      ["01/12/2026 · − R$ 18,75", "02/12/2026 · + R$ 500,00", "03/12/2026 · − R$ 187,40"],
    );
    assert.deepEqual(await seriousViolations(page), []);

    // Untick one row by keyboard and tick it again: the button follows.
    const first = page.getByRole("checkbox", { name: "Importar Pix - Enviado" });
    await first.focus();
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: "Importar 2 lançamentos" }).waitFor();
    await page.keyboard.press("Space");
    const importButton = page.getByRole("button", { name: "Importar 3 lançamentos" });
    await importButton.focus();
    await page.keyboard.press("Enter");

    const toast = page.locator(".toast", { hasText: "3 lançamentos importados." });
    await toast.waitFor();
    await toast.hover(); // holds the toast while the rest is checked
    const imported = await transactions(app);
    assert.equal(imported.length, before + 3);
    assert.deepEqual(
      imported.slice(-3).map((t) => [t.description, t.institutionId]),
      [["Pix - Enviado", "exemplo-bb"], ["Pix - Recebido", "exemplo-bb"], ["Pagamento de Boleto", "exemplo-bb"]],
    );

    // The same file again: every row is already there and nothing can be added.
    await page.locator("input[type=file]").setInputFiles(CSV);
    await page.waitForFunction(() => document.querySelector(".import-summary")?.textContent === "3 encontrados · 3 já lançados (desmarcados)");
    assert.equal(await page.getByRole("button", { name: "Importar 0 lançamentos" }).isDisabled(), true);
    assert.equal(await page.locator(".import-row.off").count(), 3);

    await toast.getByRole("button", { name: "Desfazer" }).click();
    await page.locator(".toast", { hasText: "Importação desfeita: 3 lançamentos removidos." }).waitFor();
    assert.equal((await transactions(app)).length, before);
  });

  test("a file without movements says so and changes nothing", async () => {
    const before = await transactions(app);
    await app.page.locator("input[type=file]").setInputFiles({ name: "foto.png", mimeType: "image/png", buffer: Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]) });
    await app.page.getByRole("alert").filter({ hasText: "Não encontrei lançamentos nesse arquivo. Use CSV (data; descrição; valor) ou OFX." }).waitFor();
    assert.equal(await app.page.locator(".import-rows").count(), 0);
    assert.deepEqual(await transactions(app), before);
  });
});

describe("the import's review at both sizes, light and dark", () => {
  for (const [size, options] of [["390 px", PHONE], ["1440 px", WIDE]] as const)
    for (const scheme of ["light", "dark"] as const)
      test(`${size}, ${scheme}: no serious accessibility fault`, async () => {
        const app = await importApp(options, scheme);
        try {
          await app.page.locator("input[type=file]").setInputFiles(join(FIXTURES, "cartao_digital.csv"));
          await app.page.locator(".import-rows").waitFor();
          // The card-invoice layout turns the switch on; its payment line is unticked.
          assert.equal(await app.page.getByRole("switch", { name: /Fatura de cartão/ }).isChecked(), true);
          assert.equal(await text(app, ".import-summary"), "5 encontrados · 1 pagamento da fatura desmarcado (as compras já contam)");
          assert.deepEqual(await seriousViolations(app.page), []);
          const overflow = await app.page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
          assert.ok(overflow <= 0, `the page is wider than the screen by ${overflow} px`);
        } finally {
          await app.close();
        }
      });
});
