// The update check in Debian's Chromium against `lorva serve`, with the update store faked on loopback:
// the settings control (checking, failure, a newer version), the release-notes dialog with its
// browser download, "Depois", the mandatory gate with "Só consultar" and its banner, and no control at
// all when this program has no update store.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { FakeUpdateStore } from "./fake_update_store";
import { closeBrowser, launchBrowser, loadExample, openApp, removeDir, seriousViolations, tempDir } from "./support";

const store = new FakeUpdateStore();
const withStore = tempDir();
const withoutStore = tempDir();

function config(home: string, endpoints: Record<string, string>): void {
  mkdirSync(join(home, "lorva"), { recursive: true });
  writeFileSync(join(home, "lorva", "config.json"), JSON.stringify({ endpoints, allowLoopbackHttp: true }));
}

const release = (version: string, minimum = "0.1.0") => ({
  version,
  minimum,
  url: "https://loja.example/lorva-" + version + ".tar.gz",
  sha256: "ab".repeat(32),
  size: 5 * 1048576,
  publishedAt: "2026-03-01T08:00:00Z",
  reason: "Corrige a leitura de extratos do banco.",
  notes: { novidades: ["Lista de cidades do IBGE"], correcoes: ["Faturas com centavos"] },
});

before(async () => {
  await store.start();
  config(withStore, { updates: store.base });
  config(withoutStore, { updates: "<none>" });
  await launchBrowser();
});
after(async () => {
  await closeBrowser();
  await store.stop();
  removeDir(withStore);
  removeDir(withoutStore);
});

test("settings control: a failed check, then a newer version, its notes and the browser download", async () => {
  process.env.XDG_CONFIG_HOME = withStore;
  store.answer(503, { message: "indisponível" });
  const dir = tempDir();
  loadExample(dir);
  const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
  try {
    const { page } = app;
    await app.go("/config/aparelho");
    const control = page.getByRole("button", { name: "Procurar atualização" });
    await control.waitFor();

    store.hold();
    await control.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Procurando…" }).waitFor();
    store.release();
    await page.getByRole("status").filter({ hasText: "Não deu para procurar agora." }).waitFor();

    store.answer(200, release("0.1.56"));
    await control.press("Enter");
    const open = page.getByRole("button", { name: "Atualizar para a 0.1.56" });
    await open.waitFor();
    assert.deepEqual(await seriousViolations(page), []);

    await open.press("Enter");
    const dialog = page.getByRole("dialog", { name: "O que há de novo na 0.1.56" });
    await dialog.waitFor();
    await dialog.getByText("Você tem a 0.1.55 · a nova saiu em 01/03/2026 · 5 MB").waitFor();
    assert.deepEqual(await dialog.locator("li").allTextContents(), ["Lista de cidades do IBGE", "Faturas com centavos"]);
    assert.equal(await dialog.getByText("Corrige a leitura").count(), 0, "the reason is for mandatory updates");
    const download = dialog.getByRole("link", { name: "Baixar o instalador pelo navegador" });
    assert.equal(await download.getAttribute("href"), "https://loja.example/lorva-0.1.56.tar.gz");
    assert.equal(await download.getAttribute("target"), "_blank");
    assert.deepEqual(await seriousViolations(page), []);

    // "Depois": the dialog closes and the home shows no banner for this version.
    await dialog.getByRole("button", { name: "Depois" }).press("Enter");
    await dialog.waitFor({ state: "detached" });
    await app.go("/");
    await page.locator(".page.home").waitFor();
    assert.equal(await page.getByRole("button", { name: /Versão 0.1.56 disponível/ }).isVisible(), false);
  } finally {
    await app.close();
  }
});

test("a mandatory update: the gate at start, then consult mode with the banner", async () => {
  process.env.XDG_CONFIG_HOME = withStore;
  store.answer(200, release("0.2.0", "0.1.56"));
  const dir = tempDir();
  loadExample(dir);
  const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
  try {
    const { page } = app;
    const gate = page.getByRole("dialog", { name: "Atualize para a 0.2.0 para continuar" });
    await gate.waitFor();
    await gate.getByText("Corrige a leitura de extratos do banco.").waitFor();
    await page.keyboard.press("Escape");
    assert.ok(await gate.isVisible(), "Escape does not dismiss it");
    assert.deepEqual(await seriousViolations(page), []);
    await gate.getByRole("button", { name: "Só consultar" }).press("Enter");
    await gate.waitFor({ state: "detached" });
    const banner = page.getByRole("button", { name: /Atualização necessária.*Versão 0\.2\.0 disponível · 5 MB/ });
    await banner.waitFor();
    await banner.press("Enter");
    await page.getByRole("dialog", { name: "O que há de novo na 0.2.0" }).waitFor();
  } finally {
    await app.close();
  }
});

test("without an update store there is no control", async () => {
  process.env.XDG_CONFIG_HOME = withoutStore;
  const dir = tempDir();
  loadExample(dir);
  const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
  try {
    await app.go("/config/aparelho");
    await app.page.getByText("Versão do Lorva").waitFor();
    assert.equal(await app.page.getByRole("button", { name: /Procurar atualização|Atualizar para/ }).count(), 0);
  } finally {
    await app.close();
  }
});
