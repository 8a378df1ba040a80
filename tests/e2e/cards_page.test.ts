// The cards page in Debian's Chromium against `lorva serve`, on the example household as of 2026-03-10:
// the example's two cards with their March invoices, a card's details (the open and the previous
// invoice), a second card sharing the first one's limit shown and counted once, a keyboard-only path to
// a card's details and its form, and no serious accessibility fault, wide and on a phone, light and dark.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { closeBrowser, launchBrowser, seriousViolations, type App, PHONE, exampleApp } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

const flat = (s: string | null) => (s ?? "").replace(/\s+/g, " ").trim();

interface Group {
  key: string;
  name: string;
  bill: number;
  free: number;
  limit: number;
  cards: { id: string; name: string }[];
}
interface View {
  groups: Group[];
  head: { invoices: { total: number }; free: { total: number } };
}

const brl = (x: number) => "R$ " + x.toLocaleString("pt-BR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

describe("the example's cards on a wide screen", () => {
  let app: App;
  let view: View;
  before(async () => {
    app = await exampleApp();
    view = await app.call<View>("view.cards", { month: "2026-03" });
  });
  after(() => app.close());

  test("each card is a row with its March invoice, and the totals add the rows", async () => {
    const { page } = app;
    await app.go("/cartoes");
    assert.deepEqual(
      view.groups.map((g) => g.name),
      ["Nubank", "Inter"],
    );
    for (const g of view.groups) {
      const row = page.locator(`tr[data-group='${g.key}']`);
      assert.equal(flat(await row.locator(".bill-toggle").textContent()), brl(g.bill));
      assert.ok(g.bill > 0, g.name + " has purchases in March");
    }
    const sum = view.groups.reduce((s, g) => s + g.bill, 0);
    assert.equal(Math.round(view.head.invoices.total * 100), Math.round(sum * 100));
    await page.locator(".stat", { hasText: "Faturas de março" }).getByText(brl(view.head.invoices.total)).waitFor();
    await page.locator(".stat", { hasText: "Limite disponível" }).getByText("Soma do limite livre dos 2 cartões").waitFor();
    await page.locator(".stat", { hasText: "Total a pagar nas parcelas" }).waitFor();
    await page.getByRole("heading", { name: "Parcelas no seu cartão" }).waitFor();
    assert.deepEqual(await seriousViolations(page), [], "table");
  });

  test("the bill opens the card's details: the open invoice and the one due now", async () => {
    const { page } = app;
    const nubank = view.groups[0];
    const toggle = page.getByRole("button", { name: `Fatura de Nubank: ${brl(nubank.bill)}. Ver compras` });
    await toggle.click();
    const details = page.locator(`.card-detail[data-card='${nubank.cards[0].id}']`);
    await details.waitFor();
    assert.equal(await toggle.getAttribute("aria-expanded"), "true");
    const titles = (await details.locator(".invoice-title strong").allTextContents()).map(flat);
    assert.deepEqual(titles, ["Fatura de abril (aberta)", "Fatura de março"]);
    await details.getByRole("heading", { name: "Próximas faturas" }).waitFor();
    await details.getByText("Itens da fatura que vence em 10 abr").waitFor();
    assert.deepEqual(await seriousViolations(page), [], "details");
    // One group open at a time: the other bill closes this one.
    await page.getByRole("button", { name: /^Fatura de Inter: / }).click();
    await details.waitFor({ state: "detached" });
  });

  test("a second card sharing Nubank's limit makes one line counted once", async () => {
    const { page } = app;
    const nubank = view.groups[0];
    const doc = await app.call<{ institutions: Record<string, unknown>[] }>("getDocument");
    const first = doc.institutions.find((i) => i.id === nubank.cards[0].id)!;
    await app.call("upsert", { collection: "institutions", record: { ...first, limitGroup: "roxo" } });
    await app.call("upsert", {
      collection: "institutions",
      record: { id: "adicional", name: "Nubank Adicional", kind: "card", brand: "nubank", limit: 6000, closingDay: 3, dueDay: 10, limitGroup: "roxo" },
    });
    const shared = await app.call<View>("view.cards", { month: "2026-03" });
    assert.equal(shared.groups.length, 2);
    assert.equal(shared.groups[0].limit, 8000);
    assert.equal(Math.round(shared.head.free.total * 100), Math.round((shared.groups[0].free + shared.groups[1].free) * 100));
    const row = page.locator(`tr[data-group='roxo']`);
    await row.getByText("· 2 cartões").waitFor();
    assert.equal(await page.locator(".cards-table tbody tr").count(), 2);
    await page.getByText("Os cartões Nubank e Nubank Adicional dividem o mesmo limite de R$ 8.000,00 e contam uma vez só.").waitFor();
    assert.deepEqual(await seriousViolations(page), [], "shared");
  });
});

describe("keyboard, phone and dark", () => {
  test("by keyboard alone: a card's details open and its form opens from them", async () => {
    const app = await exampleApp();
    try {
      const { page } = app;
      await app.go("/cartoes");
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent ?? "");
      for (let i = 0; i < 80 && !(await focused()).startsWith("Fatura de Nubank"); i++) await page.keyboard.press("Tab");
      assert.match(await focused(), /^Fatura de Nubank: R\$\s[\d.,]+\. Ver compras$/);
      await page.keyboard.press("Enter");
      await page.locator(".card-detail").first().waitFor();
      for (let i = 0; i < 80 && (await focused()) !== "Editar Nubank"; i++) await page.keyboard.press("Tab");
      assert.equal(await focused(), "Editar Nubank");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Editar: Nubank" });
      await dialog.waitFor();
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    } finally {
      await app.close();
    }
  });

  for (const theme of ["light", "dark"]) {
    test(`on a phone (${theme}): the list, its toggle and "Novo cartão"`, async () => {
      const app = await exampleApp(PHONE, { theme });
      try {
        const { page } = app;
        await app.go("/cartoes");
        await page.getByRole("heading", { name: "Cartões de crédito" }).waitFor();
        await page.getByRole("link", { name: "Voltar para o início" }).waitFor();
        const row = page.locator(".group-row").first();
        await row.getByText("Nubank", { exact: true }).waitFor();
        assert.deepEqual(await seriousViolations(page), [], "list");
        await row.getByRole("button", { name: "Ver compras da fatura" }).click();
        await row.getByRole("button", { name: "Ocultar compras da fatura" }).waitFor();
        await row.locator(".card-detail").waitFor();
        assert.deepEqual(await seriousViolations(page), [], "details");
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), "nothing wider than the phone");
        await page.getByRole("button", { name: "Novo cartão" }).click();
        const dialog = page.getByRole("dialog").first();
        await dialog.waitFor();
        // A new card: the card's fields, closing on the 1st and due on the 10th.
        assert.equal(await dialog.getByLabel("Fecha dia").inputValue(), "1");
        assert.equal(await dialog.getByLabel("Vence dia").inputValue(), "10");
      } finally {
        await app.close();
      }
    });
  }
});
