// Pictures of the account screens, beside `make screenshots`: the sign-in, the sign-up's first two
// steps and the signed-in account page (against a real lorva-server), at 390×844 and 1440×900, light
// and dark, on the example household.
//   node tests/e2e/account_screenshots.mjs BUILD_DIR OUT_DIR
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const [build, out] = process.argv.slice(2);
const binary = join(build, "lorva");
const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, "..", "..", "web", "node_modules", "noop.js"))("playwright-core");
const NOW = "2026-03-10T09:30:00";
const SIZES = { phone: { width: 390, height: 844 }, wide: { width: 1440, height: 900 } };
const work = mkdtempSync(join(tmpdir(), "lorva-account-shots-"));
const config = join(work, "config.json");

function firstLine(child) {
  return new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`ended (${code})`)));
    createInterface({ input: child.stdout }).once("line", (line) => resolve(line.trim()));
  });
}

function call(dir, op, args = {}) {
  const r = spawnSync(binary, ["call", op, JSON.stringify(args), "--data-dir", dir, "--now", NOW, "--config", config], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`lorva call ${op}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

function codeFor(email) {
  const outbox = join(work, "server", "outbox");
  for (const name of readdirSync(outbox).sort((a, b) => parseInt(b) - parseInt(a))) {
    const text = readFileSync(join(outbox, name), "utf8");
    if (text.includes(`To: <${email}>`)) return /Lorva: (\d{6})/.exec(text)[1];
  }
  throw new Error(`no code for ${email}`);
}

/** The example household, onboarded, in `theme`; signed in to a confirmed account when `email` is given. */
function dataDir(theme, email) {
  const dir = mkdtempSync(join(work, "data-"));
  const doc = call(dir, "exampleDocument");
  doc.profile = { ...doc.profile, name: "Ana Souza", completedAt: "2026-03-01T12:00:00.000Z" };
  doc.settings = { ...doc.settings, theme, legalAccepted: { version: "termos 1.0 · privacidade 1.0", at: "2026-03-01T12:00:00.000Z" } };
  call(dir, "replaceData", { document: doc });
  if (email) {
    const { code } = call(dir, "newRecoveryCode");
    call(dir, "accountSignUp", { name: "Ana", email, password: "uma senha bem longa", code, userAgent: "X11; Linux" });
    call(dir, "accountConfirmEmail", { code: codeFor(email) });
    call(dir, "switchStorage", { kind: "lorva" });
  }
  return dir;
}

async function shoot(browser, theme, dir, name, prepare) {
  const child = spawn(binary, ["serve", "--data-dir", dir, "--now", NOW, "--config", config], { stdio: ["ignore", "pipe", "inherit"] });
  const address = await firstLine(child);
  try {
    for (const [size, viewport] of Object.entries(SIZES)) {
      const context = await browser.newContext({ viewport, locale: "pt-BR", reducedMotion: "reduce", colorScheme: theme });
      const page = await context.newPage();
      await page.goto(address);
      await page.waitForSelector("#boot", { state: "detached" });
      await page.evaluate(() => (location.hash = "#/conta"));
      await page.waitForSelector("section.page[data-route='/conta']:not([aria-busy])");
      for (const [shot, step] of prepare) {
        await step(page);
        await page.evaluate(() => document.fonts.ready);
        const file = join(out, `${shot}-${size}-${theme}`);
        await page.screenshot({ path: file + ".png" });
        if (size === "phone" && (await page.evaluate(() => document.documentElement.scrollHeight > innerHeight + 40))) {
          await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
          await page.screenshot({ path: file + "-end.png" });
          await page.evaluate(() => window.scrollTo(0, 0));
        }
      }
      await context.close();
    }
  } finally {
    child.kill("SIGTERM");
  }
}

const server = spawn(join(build, "lorva-server"), ["--data-dir", join(work, "server"), "--listen", "127.0.0.1:0", "--signups-per-day", "100"], { stdio: ["ignore", "pipe", "ignore"] });
const base = /http:\/\/127\.0\.0\.1:\d+/.exec(await firstLine(server))[0];
writeFileSync(config, JSON.stringify({ endpoints: { server: base }, allowLoopbackHttp: true }));
mkdirSync(out, { recursive: true });
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu", "--no-first-run"] });
try {
  for (const theme of ["light", "dark"]) {
    await shoot(browser, theme, dataDir(theme), "account-signin", [
      ["account-signin", async (page) => page.getByRole("heading", { name: "Entrar" }).waitFor()],
      [
        "account-signup-1",
        async (page) => {
          await page.getByRole("button", { name: "Criar conta", exact: true }).click();
          await page.getByText("Passo 1 de 4").waitFor();
        },
      ],
      [
        "account-signup-2",
        async (page) => {
          await page.getByLabel("E-mail").fill("nova@exemplo.com");
          await page.getByLabel("Senha", { exact: true }).fill("uma senha bem longa");
          await page.getByLabel("Confirmar senha").fill("uma senha bem longa");
          await page.getByRole("checkbox").check();
          await page.getByRole("button", { name: "Criar conta", exact: true }).click();
          await page.getByText("Passo 2 de 4").waitFor();
        },
      ],
    ]);
    await shoot(browser, theme, dataDir(theme, `ana.${theme}@exemplo.com`), "account", [
      ["account", async (page) => page.locator(".account-devices li").first().waitFor()],
    ]);
  }
} finally {
  await browser.close();
  server.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}
console.log(`screenshots: ${out}`);
