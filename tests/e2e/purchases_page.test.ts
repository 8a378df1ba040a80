// The purchases planner on the example household as of 2026-03-10, in Debian's Chromium against
// `lorva serve`: a purchase created and its count lowered, the simulator (the boleto option starts a
// month from today; "Cadastrar esta compra" opens the editor on the plan), a removal undone, a
// keyboard-only path, and no serious accessibility fault at 1440 and 390 px.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { closeBrowser, launchBrowser, seriousViolations, type App, PHONE, exampleApp } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

interface Plan {
  id: string;
  name: string;
  count: number;
  paid?: number[];
}
const plans = async (app: App) => ((await app.call<{ purchases?: Plan[] }>("getDocument")).purchases ?? []) as Plan[];
const toastText = (app: App, text: string) => app.page.locator(".toast", { hasText: text }).first().waitFor();

describe("purchases page", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("create a purchase, then lower its count", async () => {
    await app.go("/parcelas");
    const page = app.page;
    await page.getByRole("button", { name: "Nova compra" }).click();
    const editor = page.getByRole("dialog", { name: "Compra parcelada" });
    await editor.getByRole("button", { name: "Salvar" }).click();
    await editor.getByRole("alert").getByText("Informe o que foi comprado").waitFor();
    await editor.getByLabel("O que foi comprado").fill("Bicicleta");
    await editor.getByLabel("Total de parcelas").fill("10");
    await editor.getByLabel("Valor total da compra").fill("150000");
    await editor.locator(".purchase-summary").getByText("10× de R$\u00a0150,00").waitFor();
    await editor.getByRole("button", { name: "Salvar" }).click();
    await toastText(app, "Compra cadastrada: Bicicleta · 10× de R$\u00a0150,00.");
    const created = (await plans(app)).find((p) => p.name === "Bicicleta");
    assert.equal(created?.count, 10);

    await page.locator(".plan-open", { hasText: "Bicicleta" }).click();
    const sheet = page.getByRole("dialog", { name: "Compra parcelada" });
    await sheet.getByText("Faltam 10 de 10").waitFor();
    assert.equal(await sheet.locator(".inst-cell").count(), 10);
    await sheet.getByRole("button", { name: "Editar" }).click();
    const edit = page.getByRole("dialog", { name: "Editar: Bicicleta" });
    await edit.getByLabel("Total de parcelas").fill("6");
    await edit.getByRole("button", { name: "Salvar" }).click();
    await toastText(app, "Compra atualizada.");
    assert.equal((await plans(app)).find((p) => p.name === "Bicicleta")?.count, 6);
  });

  test("the simulator: the boleto option starts a month from today and the plan can be registered", async () => {
    await app.go("/parcelas");
    const page = app.page;
    await page.getByRole("button", { name: "Posso parcelar?" }).click();
    const dialog = page.getByRole("dialog", { name: "Posso parcelar isso?" });
    await dialog.getByLabel("O que vai comprar (opcional)").fill("Fone");
    await dialog.getByLabel("Valor total").fill("60000");
    await dialog.locator(".verdict h3").waitFor();
    await dialog.getByRole("combobox", { name: "Como vai pagar" }).click();
    await page.getByRole("option", { name: /^Boleto, carnê ou Pix parcelado/ }).click();
    await dialog.getByText("3x de R$\u00a0200,00 · total R$\u00a0600,00 · 1ª vence 10 abr, última em jun/26").waitFor();
    assert.equal(await dialog.locator(".sim-table tbody tr").count(), 3);
    assert.deepEqual(await seriousViolations(page), []);
    await dialog.getByRole("button", { name: "Cadastrar esta compra" }).click();
    const editor = page.getByRole("dialog", { name: "Compra parcelada" });
    assert.equal(await editor.getByLabel("O que foi comprado").inputValue(), "Fone");
    assert.equal(await editor.getByLabel("Vencimento da 1ª parcela").inputValue(), "2026-04-10");
    await editor.getByRole("button", { name: "Salvar" }).click();
    await toastText(app, "Compra cadastrada: Fone · 3× de R$\u00a0200,00.");
  });

  test("a removal is undone from its toast", async () => {
    await app.go("/parcelas");
    const page = app.page;
    const before = await plans(app);
    await page.locator(".plan-open", { hasText: "Notebook" }).click();
    const sheet = page.getByRole("dialog", { name: "Compra parcelada" });
    await sheet.getByRole("button", { name: "Excluir" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Excluir" }).click();
    await page.locator(".toast", { hasText: '"Notebook" excluída.' }).getByRole("button", { name: "Desfazer" }).click();
    await page.locator(".plan-open", { hasText: "Notebook" }).waitFor();
    assert.deepEqual(await plans(app), before);
  });

  test("the page and the plan sheet have no serious accessibility fault", async () => {
    // A window of its own: the earlier tests' toasts are not this page's.
    const own = await exampleApp();
    try {
      await own.go("/parcelas");
      assert.deepEqual(await seriousViolations(own.page), []);
      await own.page.locator(".plan-open").first().click();
      await own.page.getByRole("dialog", { name: "Compra parcelada" }).locator(".inst-cell").first().waitFor();
      assert.deepEqual(await seriousViolations(own.page), []);
    } finally {
      await own.close();
    }
  });
});

describe("keyboard and phone", () => {
  test("a new purchase from the keyboard alone", async () => {
    const app = await exampleApp();
    try {
      await app.go("/parcelas");
      const page = app.page;
      await page.getByRole("button", { name: "Nova compra" }).focus();
      await page.keyboard.press("Enter");
      const editor = page.getByRole("dialog", { name: "Compra parcelada" });
      await editor.waitFor();
      await editor.getByLabel("O que foi comprado").focus();
      await page.keyboard.type("Cadeira");
      await editor.getByLabel("Valor total da compra").focus();
      await page.keyboard.type("30000");
      await page.keyboard.press("Enter");
      await toastText(app, "Compra cadastrada: Cadeira · 1× de R$\u00a0300,00.");
      await editor.waitFor({ state: "detached" });
      // Tab reaches a plan card and Enter opens its sheet; Escape closes it.
      const card = page.locator(".plan-open", { hasText: "Cadeira" });
      await card.focus();
      await page.keyboard.press("Enter");
      await page.getByRole("dialog", { name: "Compra parcelada" }).waitFor();
      await page.keyboard.press("Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });
    } finally {
      await app.close();
    }
  });

  test("the phone layout has no serious accessibility fault and keeps the page inside its width", async () => {
    const app = await exampleApp(PHONE);
    try {
      await app.go("/parcelas");
      const page = app.page;
      await page.getByRole("link", { name: "Voltar" }).waitFor();
      assert.deepEqual(await seriousViolations(page), []);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
      await page.getByRole("button", { name: "Posso parcelar?" }).click();
      await page.getByRole("dialog", { name: "Posso parcelar isso?" }).getByLabel("Valor total").fill("90000");
      await page.locator(".sim-table").waitFor();
      assert.deepEqual(await seriousViolations(page), []);
    } finally {
      await app.close();
    }
  });
});
