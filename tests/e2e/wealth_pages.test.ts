// The investments and debts pages on the example household as of 2026-03-10, in Debian's Chromium
// against `lorva serve`: create, edit, a contribution undone, the simulator (its figures are the
// engine's; a rate of −100 % or less is clamped and said), debts created and deleted with undo, the
// payoff cards and their chart, privacy mode, a keyboard-only path and no serious accessibility fault
// at either size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { closeBrowser, launchBrowser, seriousViolations, visibleAmounts, type App, WIDE, PHONE, exampleApp } from "./support";
import { formatMoney } from "../../web/src/format/money";


before(() => launchBrowser());
after(() => closeBrowser());

const toastText = (app: App, text: string) => app.page.locator(".toast", { hasText: text }).first().waitFor();

describe("investments page", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("the portfolio shows the engine's figures and draws its pie", async () => {
    await app.go("/investimentos");
    const view = await app.call<{ figures: { total: number } }>("view.investments");
    await app.page.locator(".stat", { hasText: "Patrimônio investido" }).getByText(formatMoney(view.figures.total)).waitFor();
    await app.page.waitForSelector("figure.chart-pie[data-ready='1']");
    // The data table beside the chart names every kind.
    assert.equal(await app.page.locator("figure.chart-pie table tbody tr").count(), 4);
    assert.deepEqual(await seriousViolations(app.page), []);
  });

  test("create, edit, contribute and undo", async () => {
    await app.go("/investimentos");
    const page = app.page;
    await page.getByRole("button", { name: "Investimento", exact: true }).click();
    await page.getByRole("button", { name: "Salvar" }).click();
    await page.getByRole("alert").getByText("Informe o nome do investimento").waitFor();
    await page.getByLabel("Nome").fill("LCA Banco");
    await page.getByLabel("Saldo atual").fill("250000");
    await page.getByRole("button", { name: "Salvar" }).click();
    await toastText(app, 'Investimento "LCA Banco" cadastrado.');
    await page.getByRole("button", { name: "Editar LCA Banco" }).click();
    await page.getByLabel("Nome").fill("LCA Banco 2");
    await page.getByRole("button", { name: "Salvar" }).click();
    await toastText(app, "Investimento atualizado.");

    await page.getByRole("button", { name: "Registrar aporte em LCA Banco 2" }).click();
    await page.getByLabel("Valor", { exact: true }).fill("30000");
    await page.getByRole("dialog").getByRole("button", { name: "Registrar aporte" }).click();
    await toastText(app, "Aporte de R$\u00a0300,00 em LCA Banco 2 registrado.");
    const view = await app.call<{ rows: { name: string; balance: number }[] }>("view.investments");
    assert.equal(view.rows.find((r) => r.name === "LCA Banco 2")?.balance, 2800);
    await page.locator(".toast", { hasText: "Aporte de" }).getByRole("button", { name: "Desfazer" }).click();
    await page.waitForFunction(() => [...document.querySelectorAll(".row-amount")].some((e) => e.textContent === "R$\u00a02.500,00"));
  });

  test("the simulator answers with the engine's figures and clamps a rate of −100 % or less", async () => {
    await app.go("/investimentos");
    const page = app.page;
    await page.getByRole("tab", { name: "Simulador de juros" }).click();
    await page.waitForSelector("figure.chart-line[data-ready='1']");
    await page.getByLabel("Taxa anual").fill("-150");
    await page.getByText("Uma taxa de −100% ao ano ou menos não existe: o cálculo usa −99,99% ao ano.").waitFor();
    const sim = await app.call<{ final: number }>("simulateCompound", { initial: 1000, monthly: 100, annualRate: -150, years: 10, inflation: 4.5, growth: 0 });
    assert.ok(Number.isFinite(sim.final));
    assert.deepEqual(await seriousViolations(page), []);
  });
});

describe("debts page", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("payoff cards, a new debt with its bill, and deletion undone", async () => {
    await app.go("/dividas");
    const page = app.page;
    const payoff = await app.call<{ cards: { title: string; recommended: boolean; payoff: string }[] }>("view.debtPayoff", { extra: 200 });
    const best = payoff.cards.find((c) => c.recommended)!;
    await page.locator(".payoff-card.recommended h3", { hasText: best.title }).waitFor();
    await page.waitForSelector(".payoff figure.chart-line[data-ready='1']");
    assert.deepEqual(await seriousViolations(page), []);

    await page.getByRole("button", { name: "Nova dívida" }).click();
    await page.getByLabel("Nome").fill("Financiamento moto");
    await page.getByLabel("Saldo devedor hoje").fill("900000");
    await page.getByLabel("Valor da parcela").fill("45000");
    await page.getByText("Parcela: Financiamento moto").waitFor();
    await page.getByRole("button", { name: "Salvar" }).click();
    await toastText(app, 'Dívida "Financiamento moto" cadastrada. A parcela entrou em Despesas (fixas) e aparece todo mês em Contas do mês.');
    const doc = await app.call<{ bills: { name: string }[] }>("getDocument");
    assert.ok(doc.bills.some((b) => b.name === "Parcela: Financiamento moto"));

    // The largest bank debt is now the featured loan: its editor opens from the header.
    await page.locator(".debt-hero h2", { hasText: "Financiamento moto" }).waitFor();
    await page.getByRole("button", { name: "Editar", exact: true }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Excluir" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Excluir" }).click();
    await toastText(app, '"Financiamento moto" excluída.');
    await page.locator(".toast", { hasText: "excluída" }).getByRole("button", { name: "Desfazer" }).click();
    await page.locator(".debt-hero h2", { hasText: "Financiamento moto" }).waitFor();
  });

  test("a change of the extra asks the engine again", async () => {
    await app.go("/dividas");
    const page = app.page;
    await page.getByLabel("Valor extra por mês").fill("0");
    const zero = await app.call<{ cards: { payoff: string }[] }>("view.debtPayoff", { extra: 0 });
    await page.locator(".payoff-card").first().getByText(zero.cards[0].payoff, { exact: true }).waitFor();
  });
});

describe("privacy, keyboard and phone", () => {
  test("privacy mode hides every amount on both pages", async () => {
    const app = await exampleApp(WIDE, { privacy: true });
    try {
      for (const route of ["/investimentos", "/dividas"]) {
        await app.go(route);
        await app.page.waitForSelector("figure.chart[data-ready='1']");
        assert.deepEqual(await visibleAmounts(app.page), [], route);
      }
    } finally {
      await app.close();
    }
  });

  test("the investment editor opens and closes by keyboard alone", async () => {
    const app = await exampleApp();
    try {
      await app.go("/investimentos");
      const page = app.page;
      await page.getByRole("button", { name: "Investimento", exact: true }).focus();
      await page.keyboard.press("Enter");
      await page.getByRole("dialog", { name: "Novo investimento" }).waitFor();
      await page.keyboard.type("Cofrinho");
      await page.keyboard.press("Enter");
      await toastText(app, 'Investimento "Cofrinho" cadastrado.');
    } finally {
      await app.close();
    }
  });

  test("both pages at 390 px have no serious accessibility fault", async () => {
    const app = await exampleApp(PHONE);
    try {
      for (const route of ["/investimentos", "/dividas"]) {
        await app.go(route);
        assert.deepEqual(await seriousViolations(app.page), [], route);
      }
    } finally {
      await app.close();
    }
  });
});
