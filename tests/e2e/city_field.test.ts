// The profile's "Cidade" in Debian's Chromium against `lorva serve`, with the IBGE service faked on
// loopback: waiting for a state, loading, choosing by keyboard, a stored city missing from the list,
// the state change that clears the city, the free text when the service fails, and the list kept on
// the device once the service is gone.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { FakeIbge } from "./fake_ibge";
import { closeBrowser, launchBrowser, loadExample, openApp, removeDir, seriousViolations, tempDir, type App } from "./support";

const ibge = new FakeIbge();
const configHome = tempDir();

before(async () => {
  await ibge.start();
  ibge.setState("AC", ["Rio Branco", "Xapuri", "Acrelândia", "Brasiléia"]);
  ibge.setState("AM", ["Manaus", "Parintins"]);
  ibge.fail("RR");
  mkdirSync(join(configHome, "lorva"), { recursive: true });
  writeFileSync(join(configHome, "lorva", "config.json"), JSON.stringify({ endpoints: { ibge: ibge.base }, allowLoopbackHttp: true }));
  process.env.XDG_CONFIG_HOME = configHome;
  await launchBrowser();
});
after(async () => {
  await closeBrowser();
  await ibge.stop();
  removeDir(configHome);
});

// A field by the text of its label (a select's accessible name also holds its chosen option).
const field = (page: Page, label: string) => page.locator("label.field", { has: page.getByText(label, { exact: true }) }).locator("select, input");
const city = (page: Page) => field(page, "Cidade");
const state = (page: Page) => field(page, "Estado");
const storedProfile = async (app: App) => (await app.call<{ profile: { uf?: string; city?: string } }>("getDocument")).profile;
/** Waits until the engine holds `value` as the profile's city. */
const cityStored = (page: Page, value: string) =>
  page.waitForFunction(async (v) => {
    const r = await fetch("api/call/getDocument", { method: "POST", body: "{}" });
    return (await r.json()).profile.city === v;
  }, value);
const options = (page: Page) => city(page).locator("option").allTextContents();

test("Cidade: state first, the list by keyboard, a stored city kept, the state change, free text without IBGE", async () => {
  const dir = tempDir();
  loadExample(dir);
  const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
  try {
    const { page } = app;
    await app.call("saveProfile", { patch: { uf: "", city: "" } });
    await app.go("/config/perfil");
    await page.locator("select:disabled", { hasText: "Escolha o estado primeiro" }).waitFor();
    assert.deepEqual(await seriousViolations(page), []);

    ibge.hold();
    await state(page).selectOption("AC");
    await page.locator("select:disabled", { hasText: "Carregando cidades…" }).waitFor();
    ibge.release();
    await page.locator("select:enabled").filter({ hasText: "Xapuri" }).waitFor();
    assert.deepEqual(await options(page), ["Selecione", "Acrelândia", "Brasiléia", "Rio Branco", "Xapuri"]);
    assert.deepEqual(await seriousViolations(page), []);

    // Keyboard alone: Tab from the state reaches the city, the arrow keys choose within it.
    await state(page).focus();
    await page.keyboard.press("Tab");
    assert.ok(await city(page).evaluate((el) => el === document.activeElement));
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await cityStored(page, "Brasiléia");
    assert.equal((await storedProfile(app)).uf, "AC");

    // A city stored elsewhere (another device, an older list) is still offered and shown.
    await app.call("saveProfile", { patch: { city: "Vila do Seringal" } });
    await page.locator("option", { hasText: "Vila do Seringal" }).waitFor({ state: "attached" });
    assert.equal(await city(page).inputValue(), "Vila do Seringal");

    // Changing the state clears the city.
    await state(page).selectOption("AM");
    await page.locator("select:enabled").filter({ hasText: "Parintins" }).waitFor();
    assert.equal((await storedProfile(app)).city ?? "", "");
    assert.equal(await city(page).inputValue(), "");

    // The service fails for Roraima: free text, the hint, and the typed city kept.
    await state(page).selectOption("RR");
    const hint = page.getByText("Sem conexão com o IBGE: digite o nome da cidade.");
    await hint.waitFor();
    const free = page.getByPlaceholder("Sua cidade");
    await free.focus();
    await page.keyboard.type("Boa Vista");
    await page.keyboard.press("Tab");
    await cityStored(page, "Boa Vista");
    assert.deepEqual(await seriousViolations(page), []);
    await page.reload();
    await page.waitForSelector("#boot", { state: "detached" });
    await app.go("/config/perfil");
    await hint.waitFor();
    assert.equal(await free.inputValue(), "Boa Vista");

    // Acre was read once: it answers from the device while the service fails.
    ibge.fail("AC");
    await state(page).selectOption("AC");
    await page.locator("select:enabled").filter({ hasText: "Xapuri" }).waitFor();
    assert.equal(await hint.isVisible(), false);
  } finally {
    await app.close();
  }
});
