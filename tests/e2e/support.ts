// What the end-to-end tests share: one headless Debian Chromium, `lorva serve` on a temporary data
// directory, and `lorva call` to prepare that directory.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import type { Browser, BrowserContext, BrowserContextOptions } from "playwright-core";

const binary = process.env.LORVA_BINARY ?? join(process.cwd(), "build", "lorva");
// playwright-core is CommonJS in web/node_modules; the compiled tests live in the build tree.
const webModules = process.env.LORVA_WEB_MODULES ?? join(process.cwd(), "web", "node_modules");
const { chromium } = createRequire(join(webModules, "noop.js"))("playwright-core") as typeof import("playwright-core");

export const NOW = "2026-03-10T09:30:00";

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
