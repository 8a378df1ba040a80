// The face in Debian's Chromium against `lorva serve`: boot, theme, routes, legal gate, the failure
// screens and the error boundary. One browser for all; each test gets its own data and context.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import type { BrowserContext, Page, Route } from "playwright-core";
import { closeBrowser, completeProfile, launchBrowser, lorvaCall, newContext, removeDir, serve, tempDir, type Served } from "./support";

const LEGAL = "termos 1.0 · privacidade 1.0";

interface Run {
  dir: string;
  served: Served;
  context: BrowserContext;
  page: Page;
}

/** Serves `dir`, opens the launch address in a new context and waits until the boot screen is gone. */
async function open(dir: string, contextOptions = {}): Promise<Run> {
  const served = await serve(dir);
  const context = await newContext(contextOptions);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(served.address);
  await page.waitForSelector("#boot", { state: "detached" });
  return { dir, served, context, page };
}

async function close(run: Run): Promise<void> {
  await run.context.close();
  await run.served.stop();
  removeDir(run.dir);
}

const primary = (page: Page) => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--primary").trim());
const rootState = (page: Page) =>
  page.evaluate(() => ({
    dark: document.documentElement.classList.contains("dark"),
    modo: document.documentElement.dataset.modo,
    tema: document.documentElement.dataset.tema,
  }));
/** Changes settings through the engine, as the settings page will. */
const setSettings = (page: Page, patch: Record<string, unknown>) =>
  page.evaluate(async (p) => {
    const r = await fetch("api/call/setSettings", { method: "POST", body: JSON.stringify({ patch: p }) });
    if (!r.ok) throw new Error(await r.text());
  }, patch);

before(() => launchBrowser());
after(() => closeBrowser());

describe("boot", () => {
  test("a fresh device boots to the onboarding; a completed profile boots to the home page", async () => {
    const fresh = await open(tempDir());
    try {
      await fresh.page.waitForSelector("[data-screen=onboarding]");
      assert.equal(await fresh.page.locator("h1").first().textContent(), "Bem-vindo ao Lorva");
      assert.equal(await fresh.page.title(), "Lorva");
    } finally {
      await close(fresh);
    }
    const dir = tempDir();
    completeProfile(dir, { legalAccepted: { version: LEGAL, at: "2026-03-01T12:00:00.000Z" } });
    const home = await open(dir);
    try {
      await home.page.waitForSelector("section[data-route='/']");
      assert.equal(await home.page.locator("h1.header-title").textContent(), "Início");
      assert.equal(await home.page.locator(".dialog").count(), 0);
    } finally {
      await close(home);
    }
  });
});

describe("with a completed profile", () => {
  let run: Run;
  before(async () => {
    const dir = tempDir();
    completeProfile(dir, { legalAccepted: { version: LEGAL, at: "2026-03-01T12:00:00.000Z" } });
    run = await open(dir);
  });
  after(() => close(run));

  test("routes: query parameters reach the page", async () => {
    const rows: [string, string, string, string, Record<string, string>][] = [
      ["#/noticias", "/noticias", "Notícias", "", {}],
      ["#/relatorios?ano=2026", "/relatorios", "Relatórios", "", { ano: "2026" }],
      ["#/guia", "/guia", "Como usar o Lorva", "", {}],
    ];
    for (const [hash, path, title, section, params] of rows) {
      await run.page.evaluate((h) => (location.hash = h), hash);
      // The settings page is built: its section shows in the route it renders.
      if (path.startsWith("/config/")) {
        await run.page.waitForSelector(`section.page[data-route='${path}']:not([aria-busy])`);
        continue;
      }
      await run.page.waitForFunction((t) => document.querySelector("h1.page-title")?.textContent === t, title);
      const soon = run.page.locator("section.soon");
      if (title !== "Como usar o Lorva") {
        assert.equal(await soon.getAttribute("data-route"), path, hash);
        assert.equal(await soon.getAttribute("data-section"), section, hash);
        assert.deepEqual(JSON.parse((await soon.getAttribute("data-params"))!), params, hash);
        assert.match((await soon.textContent())!, /Em breve/);
      }
    }
  });

  test("theme: light, dark and system follow the settings and the system without a reload", async () => {
    await setSettings(run.page, { theme: "dark", palette: "grafite" });
    await run.page.waitForFunction(() => document.documentElement.dataset.tema === "grafite" && document.documentElement.classList.contains("dark"));
    assert.deepEqual(await rootState(run.page), { dark: true, modo: "escuro", tema: "grafite" });
    assert.equal(await primary(run.page), "#8c6a12");

    await setSettings(run.page, { theme: "light" });
    await run.page.waitForFunction(() => !document.documentElement.classList.contains("dark"));
    assert.equal(await primary(run.page), "#7a5a0a");

    await run.page.emulateMedia({ colorScheme: "dark" });
    await setSettings(run.page, { theme: "system" });
    await run.page.waitForFunction(() => document.documentElement.classList.contains("dark"));
    await run.page.emulateMedia({ colorScheme: "light" });
    await run.page.waitForFunction(() => !document.documentElement.classList.contains("dark"));
    assert.equal(await run.page.evaluate(() => localStorage.getItem("lorva:modo")), "claro");
  });

  test("a custom colour paints --primary before the data loads on the next start", async () => {
    await setSettings(run.page, { theme: "light", customColor: "#FFFF00" });
    await run.page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue("--primary").trim() === "#787800");
    // Next start, with the engine holding back every answer: only the pre-paint script can colour it.
    await run.page.route("**/api/**", () => {});
    await run.page.reload();
    assert.equal(await primary(run.page), "#787800");
    assert.equal(await run.page.locator("#boot").count(), 1);
    const cor = JSON.parse((await run.page.evaluate(() => localStorage.getItem("lorva:cor")))!);
    assert.equal(await run.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--top").trim()), cor.claro.top);
    await run.page.unroute("**/api/**");
    await run.page.reload();
    await run.page.waitForSelector("#boot", { state: "detached" });
    await setSettings(run.page, { customColor: null, theme: "light", palette: "marinho" });
    await run.page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue("--primary").trim() === "#1e4fd8");
    assert.equal(await run.page.evaluate(() => localStorage.getItem("lorva:cor")), null);
  });

  test("error boundary: a failing page shows a card; a page module that cannot load asks to reload", async () => {
    const rows: [string, (r: Route) => Promise<void>, string, string][] = [
      [
        "a page that throws",
        (r) => r.fulfill({ contentType: "text/javascript", body: "export default function Guide() { throw new Error('falha de teste'); }" }),
        "Algo deu errado nesta tela",
        "Voltar ao início",
      ],
      ["a module that cannot be fetched", (r) => r.abort(), "Nova versão disponível", "Recarregar"],
    ];
    for (const [name, handler, title, button] of rows) {
      // A fresh context has not fetched the page module yet.
      const context = await newContext();
      try {
        const page = await context.newPage();
        await page.route("**/guide_page-*.js", handler);
        await page.goto(run.served.address);
        await page.waitForSelector("#boot", { state: "detached" });
        await page.evaluate(() => (location.hash = "#/guia"));
        await page.getByRole("heading", { name: title }).waitFor();
        assert.equal(await page.getByRole("button", { name: button }).count(), 1, name);
        assert.equal(await page.getByRole("button", { name: "Backup e sincronização" }).count(), 1, name);
        assert.equal(await page.getByRole("button", { name: "Baixar cópia dos dados" }).count(), 1, name);
        if (button === "Voltar ao início") {
          assert.match((await page.locator("details pre").textContent())!, /falha de teste/);
          const download = page.waitForEvent("download");
          await page.getByRole("button", { name: "Baixar cópia dos dados" }).click();
          assert.equal((await download).suggestedFilename(), "lorva-recuperacao-2026-03-10.json");
          await page.getByRole("button", { name: button }).click();
          await page.waitForFunction(() => document.querySelector("h1.header-title")?.textContent === "Início");
        }
      } finally {
        await context.close();
      }
    }
  });
});

describe("legal gate", () => {
  test("asks until accepted, lets the documents be read, and returns when a version changes", async () => {
    const dir = tempDir();
    completeProfile(dir);
    const run = await open(dir);
    try {
      const { page } = run;
      await page.getByRole("heading", { name: "Termos de Uso e Privacidade" }).waitFor();
      await page.getByRole("link", { name: "Termos de Uso" }).click();
      await page.waitForFunction(() => document.querySelector("h1.page-title")?.textContent === "Termos de Uso");
      assert.equal(await page.locator(".dialog").count(), 0);
      assert.match((await page.locator(".legal-meta").textContent())!, /Versão: 1\.0/);
      await page.evaluate(() => (location.hash = "#/"));
      await page.getByRole("button", { name: "Li e aceito" }).click();
      await page.locator(".dialog").waitFor({ state: "detached" });
      const accepted = await acceptedLegal(page);
      assert.equal(accepted.version, LEGAL);
      assert.match(accepted.at, /^2026-03-10T\d\d:30:00\.000Z$/, "stamped with the engine's clock");

      await setSettings(page, { legalAccepted: { version: "termos 0.9 · privacidade 1.0", at: "2026-01-01T00:00:00.000Z" } });
      await page.getByRole("heading", { name: "Termos e Política atualizados" }).waitFor();
    } finally {
      await close(run);
    }
  });
});

/** The accepted legal record, read from the engine through the page's session. */
function acceptedLegal(page: Page): Promise<{ version: string; at: string }> {
  return page.evaluate(async () => {
    const r = await fetch("api/call/getDocument", { method: "POST", body: "{}" });
    return (await r.json()).settings.legalAccepted;
  });
}

describe("storage failure", () => {
  const corrupt = (dir: string, value: string) => {
    lorvaCall(dir, "getDocument"); // creates lorva.db
    const q = spawnSync("sqlite3", [join(dir, "lorva.db")], {
      input: `INSERT OR REPLACE INTO kv(key, value) VALUES ('lorva:data', '${value.replace(/'/g, "''")}');\n`,
      encoding: "utf8",
    });
    assert.equal(q.status, 0, q.stderr);
  };

  test("a corrupt store shows the failure screen, with the raw data offered only without a PIN", async () => {
    const rows: [string, boolean][] = [
      ['{"version": 1, "bills": [ nao e json', true],
      ['{"settings": {"pinHash": "abc"}, quebrado', false],
    ];
    for (const [stored, offered] of rows) {
      const dir = tempDir();
      corrupt(dir, stored);
      const run = await open(dir);
      try {
        await run.page.getByRole("heading", { name: "Não foi possível abrir seus dados" }).waitFor();
        const text = (await run.page.locator(".failure p").first().textContent())!;
        assert.equal(
          text,
          "Nada foi apagado: o app não grava nada enquanto esta tela estiver aberta. Feche e abra de novo. Se continuar, restaure um backup (GitHub ou arquivo) neste aparelho.",
        );
        assert.equal(await run.page.getByRole("button", { name: "Tentar de novo" }).count(), 1);
        assert.equal(await run.page.getByRole("button", { name: "Baixar dados brutos" }).count(), offered ? 1 : 0, stored);
        if (offered) {
          const download = run.page.waitForEvent("download");
          await run.page.getByRole("button", { name: "Baixar dados brutos" }).click();
          assert.equal((await download).suggestedFilename(), "lorva-dados-brutos-2026-03-10.json");
          await run.page.getByText("Cópia dos dados salva.").waitFor();
        }
      } finally {
        await close(run);
      }
    }
  });
});
