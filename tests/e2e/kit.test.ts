// The interaction kit on its own test page, in Debian's Chromium: the money input against the engine's
// money parser (a real `lorva serve` behind the page's origin), the dialog's discard question by Escape
// and by the browser's back, the confirmation queue, the select's keys and type-ahead, the number input,
// and no serious accessibility fault on the page.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer, request, type Server } from "node:http";
import { readFileSync } from "node:fs";
import { dirname, extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import type { BrowserContext, Page } from "playwright-core";
import { closeBrowser, launchBrowser, newContext, removeDir, seriousViolations, serve, tempDir, type Served } from "./support";

// The compiled tests sit beside the page they open (build.mjs --tests writes both).
const HARNESS = join(dirname(fileURLToPath(import.meta.url)), "..", "harness");
const TYPES: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2" };

/** Serves the test page and forwards `/api/…` to `lorva serve` with its launch secret. */
function serveHarness(engine: Served): Promise<{ url: string; server: Server }> {
  const target = new URL(engine.address);
  const secret = target.searchParams.get("token")!;
  const server = createServer((req, res) => {
    if (req.url!.startsWith("/api/")) {
      const ahead = request({ host: target.hostname, port: target.port, path: req.url, method: req.method, headers: { authorization: `Bearer ${secret}`, "content-type": "application/json", "content-length": req.headers["content-length"] ?? "0" } }, (answer) => {
        res.writeHead(answer.statusCode!, answer.headers);
        answer.pipe(res);
      });
      req.pipe(ahead);
      return;
    }
    const path = normalize(join(HARNESS, new URL(req.url!, "http://x").pathname));
    try {
      if (!path.startsWith(HARNESS)) throw new Error("outside");
      const body = readFileSync(path);
      res.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ url: `http://127.0.0.1:${(server.address() as { port: number }).port}/kit.html`, server })));
}

let dir: string;
let engine: Served;
let harness: { url: string; server: Server };
let context: BrowserContext;
let page: Page;

before(async () => {
  await launchBrowser();
  dir = tempDir();
  engine = await serve(dir);
  harness = await serveHarness(engine);
  context = await newContext({ bypassCSP: true, viewport: { width: 1024, height: 768 } });
});
after(async () => {
  await context.close();
  await closeBrowser();
  await new Promise((resolve) => harness.server.close(resolve));
  await engine.stop();
  removeDir(dir);
});

/** A fresh copy of the page (fresh kit state and history). */
async function openKit(): Promise<Page> {
  await page?.close();
  page = await context.newPage();
  await page.goto(harness.url);
  await page.locator("h1").waitFor();
  return page;
}

const output = (id: string) => page.locator("#" + id).textContent();

describe("money input", () => {
  before(openKit);

  test("typing fills from the cents and Backspace shifts back", async () => {
    const field = page.getByLabel("Valor");
    await field.focus();
    for (const [key, shown] of [["1", "0,01"], ["2", "0,12"], ["3", "1,23"], ["4", "12,34"], ["5", "123,45"], ["Backspace", "12,34"]]) {
      await page.keyboard.press(key);
      assert.equal(await field.inputValue(), shown, key);
    }
    assert.equal(await output("money-value"), "12.34");
    assert.equal(await field.evaluate((el: HTMLInputElement) => [el.selectionStart, el.value.length].join()), "5,5", "the caret stays at the end");
  });

  test("a paste goes through the engine's money parser, made positive; a paste without digits is ignored", async () => {
    const field = page.getByLabel("Valor");
    const rows: [string, string][] = [
      ["R$ 1.234,56", "1.234,56"],
      ["12.5", "12,50"],
      ["1.234", "1.234,00"],
      ["-3,5", "3,50"],
      ["sem valor", "3,50"],
    ];
    for (const [pasted, shown] of rows) {
      await field.evaluate((el, text) => {
        const data = new DataTransfer();
        data.setData("text/plain", text);
        el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      }, pasted);
      await page.waitForFunction(([s]) => (document.getElementById("valor") as HTMLInputElement).value === s, [shown]);
      // The next paste must not race this one's answer.
      assert.equal(await field.inputValue(), shown, pasted);
    }
  });
});

describe("dialogs and confirmations", () => {
  const depth = () => page.evaluate(() => (history.state as { dialogDepth?: number } | null)?.dialogDepth ?? 0);
  const closers: [string, () => Promise<void>][] = [
    ["Escape", () => page.keyboard.press("Escape")],
    ["the browser's back", () => page.evaluate(() => history.back())],
  ];

  test("a dirty form asks before closing, stays open on Cancelar and closes on Descartar", async () => {
    for (const [name, close] of closers) {
      await openKit();
      await page.getByRole("button", { name: "Abrir formulário" }).click();
      await page.getByRole("dialog", { name: "Formulário" }).waitFor();
      await page.getByLabel("Nome").fill("Ana");
      await close();
      const question = page.getByRole("alertdialog", { name: "Descartar alterações?" });
      await question.waitFor();
      assert.equal(await question.getByText("O que você preencheu será perdido.").count(), 1, name);
      await question.getByRole("button", { name: "Cancelar" }).click();
      await question.waitFor({ state: "detached" });
      assert.equal(await output("dialog-state"), "formulário aberto", name);
      assert.equal(await page.getByLabel("Nome").inputValue(), "Ana", name);
      await page.waitForFunction(() => (history.state as { dialogDepth?: number } | null)?.dialogDepth === 1);

      await close();
      await question.getByRole("button", { name: "Descartar" }).click();
      await page.getByRole("dialog", { name: "Formulário" }).waitFor({ state: "detached" });
      assert.equal(await output("dialog-state"), "fechado", name);
      await page.waitForFunction(() => !(history.state as { dialogDepth?: number } | null)?.dialogDepth);
      assert.equal(await depth(), 0, name);
    }
  });

  test("a clean dialog closes at once", async () => {
    for (const [name, close] of closers) {
      await openKit();
      await page.getByRole("button", { name: "Abrir aviso" }).click();
      await page.getByRole("dialog", { name: "Aviso" }).waitFor();
      await close();
      await page.getByRole("dialog", { name: "Aviso" }).waitFor({ state: "detached" });
      assert.equal(await page.getByRole("alertdialog").count(), 0, name);
      assert.equal(await output("dialog-state"), "fechado", name);
    }
  });

  test("two confirmations opened together are answered in order, each with its own answer; focus then returns", async () => {
    await openKit();
    await page.getByRole("button", { name: "Duas perguntas" }).click();
    await page.getByRole("alertdialog", { name: "Primeira pergunta?" }).getByRole("button", { name: "Confirmar" }).click();
    await page.getByRole("alertdialog", { name: "Segunda pergunta?" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("alertdialog").waitFor({ state: "detached" });
    assert.deepEqual(await page.locator("#answers li").allTextContents(), ["Primeira pergunta? sim", "Segunda pergunta? não"]);
    await page.waitForFunction(() => document.activeElement?.textContent === "Duas perguntas");
  });
});

describe("select", () => {
  before(openKit);
  const box = () => page.getByRole("combobox", { name: "Fruta" });
  const active = () => box().evaluate((el) => document.getElementById(el.getAttribute("aria-activedescendant") ?? "")?.textContent ?? "");

  test("keys move over enabled options, Enter chooses, Escape closes and keeps focus", async () => {
    await box().focus();
    await page.keyboard.press("Enter");
    await page.getByRole("listbox", { name: "Fruta" }).waitFor();
    assert.equal(await box().getAttribute("aria-expanded"), "true");
    // [key, the option it makes active]; Cereja is disabled.
    const rows: [string, string][] = [
      ["ArrowDown", "Caju"],
      ["ArrowUp", "Banana"],
      ["Home", "Abacate"],
      ["ArrowUp", "Abacate"],
      ["End", "Damasco"],
      ["ArrowDown", "Damasco"],
      ["c", "Caju"],
    ];
    for (const [key, label] of rows) {
      await page.keyboard.press(key);
      assert.equal(await active(), label, key);
    }
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal(await output("select-value"), "amora");
    assert.ok(await box().evaluate((el) => el === document.activeElement));

    await page.keyboard.press(" ");
    assert.equal(await active(), "Amora", "opens on the chosen option");
    assert.equal(await page.getByRole("option", { name: "Amora" }).getAttribute("aria-selected"), "true");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Escape");
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal(await output("select-value"), "amora", "Escape chooses nothing");
    assert.ok(await box().evaluate((el) => el === document.activeElement));
  });

  test("letters typed together form a prefix, accents folded; the same letter again cycles", async () => {
    await box().click();
    await page.getByRole("listbox").waitFor();
    // Each row's keys 10 ms apart by their own timestamps, rows a second apart: the window is the
    // events' time, not the test's.
    const typeAt = (keys: string, row: number) =>
      box().evaluate(
        (el, [ks, r]) => {
          const start = 1e6 * (1 + r);
          [...ks].forEach((key, i) => {
            const e = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
            Object.defineProperty(e, "timeStamp", { value: start + 10 * i });
            el.dispatchEvent(e);
          });
        },
        [keys, row] as const,
      );
    const rows: [string, string][] = [
      ["ac", "Açaí"],
      ["am", "Amora"],
      ["aaa", "Amora"], // from Amora: Abacate, Açaí, Amora
      ["da", "Damasco"],
    ];
    for (const [i, [keys, label]] of rows.entries()) {
      await typeAt(keys, i);
      assert.equal(await active(), label, keys);
    }
    await page.locator("h1").click();
    await page.getByRole("listbox").waitFor({ state: "detached" });
    assert.equal(await output("select-value"), "amora", "a press outside closes without choosing");
  });

  test("the list keeps within the viewport and no serious accessibility fault shows, open or closed", async () => {
    assert.deepEqual(await seriousViolations(page), []);
    await box().click();
    const list = page.getByRole("listbox");
    await list.waitFor();
    const r = (await list.boundingBox())!;
    assert.ok(r.x >= 8 && r.x + r.width <= 1024 - 8 && r.width >= 200 && r.height <= 320, JSON.stringify(r));
    assert.deepEqual(await seriousViolations(page), []);
    await page.keyboard.press("Escape");
  });

  test("on a coarse pointer it is the platform's own select", async () => {
    const phone = await newContext({ hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });
    try {
      const small = await phone.newPage();
      await small.goto(harness.url);
      const native = small.getByRole("combobox", { name: "Fruta" });
      assert.equal(await native.evaluate((el) => el.tagName), "SELECT");
      assert.deepEqual(await small.locator("select optgroup").evaluate((g: HTMLOptGroupElement) => [g.label, g.children.length]), ["Com A", 3]);
      await native.selectOption("caju");
      assert.equal(await small.locator("#select-value").textContent(), "caju");
    } finally {
      await phone.close();
    }
  });
});

describe("number input", () => {
  before(openKit);

  test("digits only, every finite value reported, held within min and max on leaving", async () => {
    const field = page.getByLabel("Parcelas");
    // [typed, shown while typing, reported, shown after leaving, value after leaving]
    const rows: [string, string, string, string, string][] = [
      ["7", "7", "7", "7", "7"],
      ["15", "15", "15", "12", "12"],
      ["3x", "3", "3", "3", "3"],
      ["0", "0", "0", "1", "1"],
      ["", "", "1", "1", "1"],
    ];
    for (const [typed, shown, reported, after, value] of rows) {
      await field.fill(typed);
      assert.equal(await field.inputValue(), shown, typed);
      assert.equal(await output("number-value"), reported, typed);
      await field.blur();
      assert.equal(await field.inputValue(), after, typed);
      assert.equal(await output("number-value"), value, typed);
    }
    assert.equal(await field.getAttribute("inputmode"), "numeric");
  });
});
