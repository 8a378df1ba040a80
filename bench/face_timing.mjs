// The face in Debian's Chromium against `lorva serve` on the generated large household: from navigation
// to the home page painted with its figures, and each page switch (home → month → calendar) to painted.
// Usage: node bench/face_timing.mjs BUILD_DIR   (after `lorva_bench` is built; `make bench` runs it)
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

const build = resolve(process.argv[2] ?? "build");
const lorva = join(build, "lorva");
const NOW = "2026-12-14T10:00:00";
const RUNS = 5;
const { chromium } = createRequire(join(process.cwd(), "web", "node_modules", "noop.js"))("playwright-core");

function run(program, args) {
  const r = spawnSync(program, args, { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  if (r.status !== 0) throw new Error(`${program} ${args[0]}: ${r.stderr}`);
  return r.stdout;
}

// The household with a finished onboarding and the legal texts accepted, so the face opens on the home.
function prepare(dir) {
  const file = join(dir, "household.json");
  run(join(build, "lorva_bench"), ["--write-household", file]);
  const doc = JSON.parse(readFileSync(file, "utf8"));
  doc.profile = { ...(doc.profile ?? {}), name: "Ana", completedAt: "2026-01-01T12:00:00.000Z" };
  doc.settings = { ...doc.settings, legalAccepted: { version: "termos 1.0 · privacidade 1.0", at: "2026-01-01T12:00:00.000Z" } };
  writeFileSync(file, JSON.stringify({ document: doc }));
  run(lorva, ["call", "replaceData", "@" + file, "--data-dir", join(dir, "data"), "--now", NOW]);
}

function serve(dataDir) {
  const child = spawn(lorva, ["serve", "--data-dir", dataDir, "--now", NOW], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((done, fail) => {
    child.once("exit", (code) => fail(new Error(`lorva serve ended (${code})`)));
    createInterface({ input: child.stdout }).once("line", (address) => done({ address: address.trim(), child }));
  });
}

// Resolves once the route's page shows its data and the browser has painted a frame after that.
async function painted(page, route) {
  await page.waitForSelector(`section.page[data-route='${route}']:not([aria-busy])`, { timeout: 60000 });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const dir = mkdtempSync(join(tmpdir(), "lorva-face-bench-"));
let server;
let browser;
try {
  prepare(dir);
  server = await serve(join(dir, "data"));
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
  const times = { home: [], month: [], calendar: [] };
  for (let i = 0; i < RUNS; i++) {
    const context = await browser.newContext({ locale: "pt-BR", viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    let t = performance.now();
    await page.goto(server.address);
    await painted(page, "/");
    times.home.push(performance.now() - t);
    for (const [name, route] of [["month", "/mes"], ["calendar", "/calendario"]]) {
      t = performance.now();
      await page.evaluate((r) => (location.hash = "#" + r), route);
      await painted(page, route);
      times[name].push(performance.now() - t);
    }
    await context.close();
  }
  const lines = [
    ["navigation to the home page painted", median(times.home), 1000],
    ["home → month painted", median(times.month), 150],
    ["month → calendar painted", median(times.calendar), 150],
  ];
  console.log(`\nThe face in Chromium on the large household (median of ${RUNS}):`);
  for (const [what, ms, target] of lines)
    console.log(`  ${what.padEnd(55)} ${ms.toFixed(0).padStart(10)} ms   target ≤ ${target} ms   ${ms <= target ? "met" : "MISSED"}`);
} finally {
  await browser?.close();
  server?.child.kill("SIGTERM");
  rmSync(dir, { recursive: true, force: true });
}
