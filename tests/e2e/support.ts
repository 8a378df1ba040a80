// What the end-to-end tests share: one headless Debian Chromium, `lorva serve` on a temporary data
// directory, and `lorva call` to prepare that directory.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import type { Browser, BrowserContext, BrowserContextOptions, Locator, Page } from "playwright-core";

const binary = process.env.LORVA_BINARY ?? join(process.cwd(), "build", "lorva");
// playwright-core is CommonJS in web/node_modules; the compiled tests live in the build tree.
const webModules = process.env.LORVA_WEB_MODULES ?? join(process.cwd(), "web", "node_modules");
const { chromium } = createRequire(join(webModules, "noop.js"))("playwright-core") as typeof import("playwright-core");

export const NOW = "2026-03-10T09:30:00";

/** Empties a money field as a person does, one Backspace per digit. (`fill("")` selects the text and then
 *  deletes it in a second step, and the field's move of the caret to the end on focus may come between.) */
export async function clearMoney(field: Locator): Promise<void> {
  await field.click();
  while ((await field.inputValue()) !== "") await field.press("Backspace");
}

export function tempDir(): string {
  return mkdtempSync(join(tmpdir(), "lorva-e2e-"));
}

export function removeDir(dir: string): void {
  rmSync(dir, { recursive: true, force: true });
}

/** Runs `lorva call OP JSON` on a data directory and returns the parsed result. */
export function lorvaCall(dataDir: string, op: string, args: unknown = {}): any {
  const r = spawnSync(binary, ["call", op, JSON.stringify(args), "--data-dir", dataDir, "--now", NOW], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`lorva call ${op}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

/** Marks the profile as completed, so the face shows the application instead of the onboarding. */
export function completeProfile(dataDir: string, settings: Record<string, unknown> = {}): void {
  const doc = lorvaCall(dataDir, "getDocument");
  doc.profile = { ...(doc.profile ?? {}), name: "Ana", completedAt: "2026-03-01T12:00:00.000Z" };
  doc.settings = { ...doc.settings, ...settings };
  lorvaCall(dataDir, "replaceData", { document: doc });
}

export interface Served {
  address: string;
  origin: string;
  stop(): Promise<void>;
}

/** Starts `lorva serve` and resolves with the address of its first output line. */
export function serve(dataDir: string): Promise<Served> {
  const child: ChildProcess = spawn(binary, ["serve", "--data-dir", dataDir, "--now", NOW], { stdio: ["ignore", "pipe", "inherit"] });
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`lorva serve ended (${code}) before printing its address`)));
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (address) => {
      resolve({
        address: address.trim(),
        origin: new URL(address.trim()).origin,
        async stop() {
          child.kill("SIGTERM");
          await exited;
        },
      });
    });
  });
}

let browser: Browser | null = null;

export async function launchBrowser(): Promise<Browser> {
  browser ??= await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return browser;
}

export async function closeBrowser(): Promise<void> {
  await browser?.close();
  browser = null;
}

/** A fresh browser context (its own storage), reduced motion unless told otherwise. */
export async function newContext(options: BrowserContextOptions = {}): Promise<BrowserContext> {
  return (await launchBrowser()).newContext({ reducedMotion: "reduce", locale: "pt-BR", ...options });
}

/** Puts the example household on a data directory, with a completed profile and the legal texts accepted. */
export function loadExample(dataDir: string, settings: Record<string, unknown> = {}): void {
  const example = lorvaCall(dataDir, "exampleDocument");
  example.profile = { ...(example.profile ?? {}), name: "Ana Souza", completedAt: "2026-03-01T12:00:00.000Z" };
  example.settings = { ...example.settings, legalAccepted: { version: "termos 1.0 · privacidade 1.0", at: "2026-03-01T12:00:00.000Z" }, ...settings };
  lorvaCall(dataDir, "replaceData", { document: example });
}

export interface App {
  dir: string;
  served: Served;
  context: BrowserContext;
  page: Page;
  /** Runs an engine operation through the page's session. */
  call<T = any>(op: string, args?: Record<string, unknown>): Promise<T>;
  /** Goes to a route and waits for its page to show its data. */
  go(route: string): Promise<void>;
  close(): Promise<void>;
}

/** Serves `dir`, opens it in a new context (CSP bypassed so axe can be injected) and waits for the boot screen to go. */
export async function openApp(dir: string, options: BrowserContextOptions = {}): Promise<App> {
  const served = await serve(dir);
  const context = await newContext({ bypassCSP: true, ...options });
  const page = await context.newPage();
  await page.goto(served.address);
  await page.waitForSelector("#boot", { state: "detached" });
  const app: App = {
    dir,
    served,
    context,
    page,
    call: (op, args = {}) =>
      page.evaluate(
        async ([o, a]) => {
          const r = await fetch("api/call/" + o, { method: "POST", body: JSON.stringify(a) });
          const body = await r.json();
          if (!r.ok) throw new Error(body.error);
          return body;
        },
        [op, args] as const,
      ),
    async go(route) {
      await page.evaluate((r) => (location.hash = "#" + r), route);
      const path = route.split("?")[0];
      await page.waitForSelector(`section.page[data-route='${path}']:not([aria-busy])`);
    },
    async close() {
      await context.close();
      await served.stop();
      removeDir(dir);
    },
  };
  return app;
}

export const WIDE: BrowserContextOptions = { viewport: { width: 1440, height: 900 } };
export const PHONE: BrowserContextOptions = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };

/** The example household in a new data directory, opened at `options` and shown on the home. */
export async function exampleApp(options: BrowserContextOptions = WIDE, settings: Record<string, unknown> = {}): Promise<App> {
  const dir = tempDir();
  loadExample(dir, settings);
  const app = await openApp(dir, options);
  await app.page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
  return app;
}

const axeSource = readFileSync(join(webModules, "axe-core", "axe.min.js"), "utf8");

/** The serious and critical accessibility violations axe finds on the page as it is now. */
export async function seriousViolations(page: Page): Promise<string[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run: (o: unknown) => Promise<{ violations: { id: string; impact: string; nodes: { target: string[] }[] }[] }> } }).axe;
    const r = await axe.run({ resultTypes: ["violations"] });
    return r.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 5).join(", ")}`);
  });
  return found;
}

/** Text of the page that shows an amount in reais ("R$" followed by a digit). */
export async function visibleAmounts(page: Page): Promise<string[]> {
  const text = await page.evaluate(() => document.body.innerText + " " + [...document.querySelectorAll("[aria-label]")].map((e) => e.getAttribute("aria-label")).join(" "));
  return text.match(/R\$\s?\d[\d.,]*/g) ?? [];
}
