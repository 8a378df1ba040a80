// The bills page in Debian's Chromium against `lorva serve`, on the example household as of 2026-03-10:
// create a bill that started months ago (earlier months marked paid), change its value from a month
// ("Reajuste"), read the history on the detail sheet, delete it and undo; the kind from the address; a
// keyboard-only path through the editor; no serious accessibility fault, wide and on a phone.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { clearMoney, closeBrowser, launchBrowser, seriousViolations, type App, PHONE, exampleApp } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

const flat = (s: string | null) => (s ?? "").replace(/\s+/g, " ").trim();

interface BillRecord {
  id: string;
  name: string;
  amount: number;
  start: string;
  paid: Record<string, string>;
  priceHistory?: { from: string; amount: number }[];
}

async function billNamed(app: App, name: string): Promise<BillRecord | undefined> {
  const doc = await app.call<{ bills: BillRecord[] }>("getDocument");
  return doc.bills.find((b) => b.name === name);
}

describe("a bill from creation to deletion", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("a new bill that started in December marks the earlier months paid", async () => {
    const { page } = app;
    await app.go("/contas");
    await page.getByRole("button", { name: "Nova despesa" }).first().click();
    const dialog = page.getByRole("dialog", { name: "Nova despesa (se repete)" });
    await dialog.waitFor();
    assert.deepEqual(await seriousViolations(page), [], "editor");
    await dialog.getByLabel("Descrição").fill("Streaming de música");
    await dialog.getByLabel("Valor", { exact: true }).fill("99,90");
    await dialog.getByLabel("Dia do vencimento").fill("15");
    await dialog.getByLabel("Começou em").fill("2025-12");
    const markPaid = dialog.getByRole("switch", { name: "Marcar como pagos os 3 meses anteriores a este" });
    await markPaid.waitFor();
    assert.equal(await markPaid.isChecked(), true);
    await dialog.getByRole("button", { name: "Salvar" }).click();
    await page.getByText("Despesa cadastrada: Streaming de música.").waitFor();
    await page.locator(".bill-row", { hasText: "Streaming de música" }).waitFor();
    const bill = await billNamed(app, "Streaming de música");
    assert.deepEqual(bill?.paid, { "2025-12": "2025-12-15", "2026-01": "2026-01-15", "2026-02": "2026-02-15" });
    assert.equal(flat(await page.locator(".bill-row", { hasText: "Streaming de música" }).locator(".row-sub").textContent()), "Todo dia 15 · desde dezembro de 2025");
  });

  test("a new value from April is a Reajuste: the earlier months keep the old one", async () => {
    const { page } = app;
    await page.getByRole("button", { name: "Editar Streaming de música" }).click();
    const dialog = page.getByRole("dialog", { name: "Editar: Streaming de música" });
    await dialog.waitFor();
    // The till-like field types at its end: empty it first.
    await clearMoney(dialog.getByLabel("Valor", { exact: true }));
    await dialog.getByLabel("Valor", { exact: true }).fill("119,90");
    const box = dialog.locator("fieldset.price-change");
    await box.waitFor();
    assert.equal(flat(await box.locator("legend").textContent()), "O valor mudou de R$ 99,90 para R$ 119,90. Isso é:");
    assert.equal(await box.getByRole("radio", { name: /Reajuste/ }).isChecked(), true);
    await box.getByLabel("Novo valor vale a partir de").fill("2026-04");
    await box.getByText("Os meses anteriores continuam com R$ 99,90.").waitFor();
    assert.deepEqual(await seriousViolations(page), [], "price change");
    await dialog.getByRole("button", { name: "Salvar" }).click();
    await page.getByText("Despesa atualizada.").waitFor();
    const bill = await billNamed(app, "Streaming de música");
    assert.deepEqual(bill?.priceHistory, [
      { from: "2025-12", amount: 99.9 },
      { from: "2026-04", amount: 119.9 },
    ]);
    // March is still at the old value; the row says when the value changes.
    const row = page.locator(".bill-row", { hasText: "Streaming de música" });
    await row.getByText("reajuste abril de 2026").waitFor();
    assert.equal(flat(await row.locator(".row-amount").textContent()), "R$ 99,90");
  });

  test("the detail sheet shows the status, the history and the attached receipt", async () => {
    const { page } = app;
    const bill = await billNamed(app, "Streaming de música");
    // A tiny PNG (its header only), attached through the engine as the editor's block would.
    const png = Buffer.from("89504e470d0a1a0a0000000d4948445200000001000000010806000000", "hex").toString("base64");
    const added = await app.call("addAttachments", { owner: "bill:" + bill!.id, kind: "produto", files: [{ name: "../recibo.png", type: "image/png", data: png }] });
    assert.equal(added.toast.text, "Anexo adicionado.");
    await page.locator(".bill-row", { hasText: "Streaming de música" }).getByLabel("1 anexo").waitFor();
    await page.locator(".bill-row", { hasText: "Streaming de música" }).locator(".bill-open").click();
    const sheet = page.getByRole("dialog", { name: "Despesa" });
    await sheet.waitFor();
    assert.equal(flat(await sheet.locator(".bill-status").textContent()), "Em aberto Vence em 15/03/2026");
    assert.deepEqual(
      (await sheet.locator(".history-row").allTextContents()).map(flat),
      ["Desde abr/26R$ 119,90", "dez/25 a mar/26R$ 99,90"],
    );
    assert.equal(await sheet.locator(".attachment-list .attachment-thumb").getAttribute("aria-label"), "..recibo.png, Foto do produto, 1 KB");
    assert.deepEqual(await seriousViolations(page), [], "detail");
  });

  test("deleting from the sheet can be undone", async () => {
    const { page } = app;
    const sheet = page.getByRole("dialog", { name: "Despesa" });
    await sheet.getByRole("button", { name: "Excluir Streaming de música" }).click();
    await sheet.waitFor({ state: "detached" });
    await page.getByText("\"Streaming de música\" excluído.").waitFor();
    await page.locator(".bill-row", { hasText: "Streaming de música" }).waitFor({ state: "detached" });
    assert.equal(await billNamed(app, "Streaming de música"), undefined);
    await page.locator(".toast", { hasText: "excluído" }).getByRole("button", { name: "Desfazer" }).click();
    await page.locator(".bill-row", { hasText: "Streaming de música" }).waitFor();
    assert.equal((await billNamed(app, "Streaming de música"))?.priceHistory?.length, 2);
  });
});

describe("the page's address and filters", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("?tipo= chooses the kind; an unknown one shows the fixed bills", async () => {
    const { page } = app;
    await app.go("/contas?tipo=essential");
    await page.getByRole("heading", { name: "Variáveis essenciais" }).waitFor();
    await page.locator(".spent-link").waitFor();
    assert.equal(await page.locator(".spent-link").getAttribute("href"), "#/lancamentos?tipo=essential");
    await app.go("/contas?tipo=qualquer");
    await page.getByRole("heading", { name: "Despesas fixas" }).waitFor();
    // Choosing a kind replaces the address.
    await page.getByRole("tab", { name: /^Não essenciais · / }).click();
    await page.waitForFunction(() => location.hash === "#/contas?tipo=nonessential");
  });

  test("a sheet opened by ?conta= closes for good", async () => {
    const { page } = app;
    await app.go("/contas?conta=exemplo-energia");
    const sheet = page.getByRole("dialog", { name: "Despesa" });
    await sheet.waitFor();
    await page.keyboard.press("Escape");
    // Settled: no sheet, its history entry gone, and an address that would not open it again.
    await page.waitForFunction(
      () => document.querySelectorAll("[role=dialog]").length === 0 && !history.state?.dialogDepth && location.hash === "#/contas",
    );
  });

  test("a search that finds nothing offers to clear the filters", async () => {
    const { page } = app;
    await app.go("/contas");
    await page.getByLabel("Buscar despesa").fill("nada disso");
    await page.getByText("Nada com esses filtros").waitFor();
    await page.locator(".empty").getByRole("button", { name: "Limpar filtros" }).click();
    await page.locator(".bill-row").first().waitFor();
    assert.equal(await page.getByLabel("Buscar despesa").inputValue(), "");
  });
});

describe("keyboard and phone", () => {
  test("the editor opens, fills and asks before discarding, by keyboard alone", async () => {
    const app = await exampleApp();
    try {
      const { page } = app;
      await app.go("/contas");
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent?.trim() ?? "");
      for (let i = 0; i < 80 && (await focused()) !== "Nova despesa"; i++) await page.keyboard.press("Tab");
      assert.equal(await focused(), "Nova despesa");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Nova despesa (se repete)" });
      await dialog.waitFor();
      await dialog.getByLabel("Descrição").focus();
      await page.keyboard.type("Academia nova");
      await page.keyboard.press("Escape");
      await page.getByRole("alertdialog", { name: "Descartar alterações?" }).waitFor();
      await page.waitForFunction(() => document.activeElement?.textContent?.trim() === "Cancelar");
      await page.keyboard.press("Tab");
      assert.equal(await focused(), "Descartar");
      await page.keyboard.press("Enter");
      await dialog.waitFor({ state: "detached" });
      assert.equal(await billNamed(app, "Academia nova"), undefined);
    } finally {
      await app.close();
    }
  });

  test("no serious accessibility fault on a phone", async () => {
    const app = await exampleApp(PHONE);
    try {
      await app.go("/contas");
      assert.deepEqual(await seriousViolations(app.page), [], "phone /contas");
      await app.page.locator(".bill-open").first().click();
      await app.page.getByRole("dialog", { name: "Despesa" }).waitFor();
      assert.deepEqual(await seriousViolations(app.page), [], "phone detail");
    } finally {
      await app.close();
    }
  });
});
