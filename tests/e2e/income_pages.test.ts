// The income, budget and goals pages on the example household as of 2026-03-10, in Debian's Chromium
// against `lorva serve`: creating and editing through their forms, the month, split and move dialogs,
// "Desfazer", the budget's section anchors, a keyboard-only path, and no serious accessibility fault at
// either size, light and dark.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { clearMoney, closeBrowser, launchBrowser, seriousViolations, visibleAmounts, type App, WIDE, PHONE, exampleApp } from "./support";
import { formatMoney } from "../../web/src/format/money";
import type { BrowserContextOptions } from "playwright-core";


before(() => launchBrowser());
after(() => closeBrowser());

const clean = (s: string | null) => (s ?? "").replace(/\s+/g, " ").trim();
const textOf = async (app: App, selector: string) => clean(await app.page.locator(selector).first().textContent());
/** Waits until the element's text (spaces folded) is `expected`. */
const waitText = (app: App, selector: string, expected: string) =>
  app.page.waitForFunction(([s, e]) => (document.querySelector(s)?.textContent ?? "").replace(/\s+/g, " ").trim() === e, [selector, expected] as const);
const money = (x: number) => formatMoney(x).replace(/\u00a0/g, " ");
describe("income page", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("a new income: the engine's errors under their fields, then saved with its toast", async () => {
    await app.go("/renda");
    await app.page.getByRole("button", { name: "Fonte de renda" }).click();
    const dialog = app.page.getByRole("dialog", { name: "Nova fonte de renda" });
    await dialog.waitFor();
    await dialog.getByLabel("Nome").fill(" ");
    await app.page.getByRole("button", { name: "Salvar" }).click();
    await dialog.getByText("Informe o nome da renda").waitFor();
    await dialog.getByText("Informe o valor bruto").waitFor();
    await app.page.waitForFunction(() => document.activeElement?.id === "income-name");
    await dialog.getByLabel("Nome").fill("Freela");
    await dialog.locator("#income-gross").click();
    await app.page.keyboard.type("250000");
    await app.page.waitForFunction(() => document.querySelector(".form-summary")?.textContent?.includes("2.500,00"));
    await app.page.getByRole("button", { name: "Salvar" }).click();
    await app.page.getByText('Renda "Freela" cadastrada.').waitFor();
    await dialog.waitFor({ state: "detached" });
    await app.page.locator(".income-card", { hasText: "Freela" }).waitFor();
    const view = await app.call("view.income", { month: "2026-03" });
    assert.equal(await textOf(app, ".stat-value"), money(view.figures.net));
  });

  test("the month dialog sets what arrived and marks it received; Desfazer puts the record back", async () => {
    await app.go("/renda");
    const before = JSON.stringify(await app.call("getRecord", { collection: "incomes", id: "exemplo-salario" }));
    const card = app.page.locator(".income-card[data-id='exemplo-salario']");
    await card.getByRole("button", { name: "Ajustar valor do mês" }).click();
    const dialog = app.page.getByRole("dialog", { name: "Salário · março de 2026" });
    await dialog.waitFor();
    const value = dialog.locator("#income-month-value");
    await clearMoney(value);
    await app.page.keyboard.type("700000");
    await dialog.getByText("− " + money(918.87) + " em relação ao previsto").waitFor();
    await dialog.getByLabel("Já recebi").check();
    await app.page.getByRole("button", { name: "Salvar" }).click();
    await app.page.getByText("Salário em março de 2026: valor ajustado para " + money(7000) + " e recebimento marcado.").waitFor();
    await waitText(app, ".income-card[data-id='exemplo-salario'] .income-total", "Valor deste mês" + money(7000));
    assert.equal(await textOf(app, ".income-card[data-id='exemplo-salario'] .tone-warn"), money(918.87) + " abaixo do previsto (" + money(7918.87) + ")");
    await card.getByRole("button", { name: "Recebido em 10/03: Salário. Toque para desmarcar" }).waitFor();
    await app.page.getByRole("button", { name: "Desfazer" }).click();
    await waitText(app, ".income-card[data-id='exemplo-salario'] .income-total", "Líquido previsto" + money(7918.87));
    assert.equal(JSON.stringify(await app.call("getRecord", { collection: "incomes", id: "exemplo-salario" })), before);
  });

  test("editing: the INSS at the table value follows the gross; closing asks before discarding", async () => {
    await app.go("/renda");
    await app.page.locator(".income-card[data-id='exemplo-salario']").getByRole("button", { name: "Editar e descontos" }).click();
    const dialog = app.page.getByRole("dialog", { name: "Editar: Salário" });
    await dialog.waitFor();
    const gross = dialog.locator("#income-gross");
    await clearMoney(gross);
    await app.page.keyboard.type("300000");
    await app.page.keyboard.press("Tab"); // the INSS follows once the gross is left
    await app.page.waitForFunction(() => [...document.querySelectorAll(".deduction-caption")].some((c) => c.textContent?.includes("253,41")));
    await dialog.getByRole("button", { name: "Fechar" }).click();
    await app.page.getByRole("alertdialog", { name: "Descartar alterações?" }).waitFor();
    await app.page.getByRole("button", { name: "Descartar" }).click();
    await dialog.waitFor({ state: "detached" });
    const salary = await app.call("getRecord", { collection: "incomes", id: "exemplo-salario" });
    assert.equal(salary.gross, 11000);
  });

  test("a keyboard-only path: open the form, type, save with Enter", async () => {
    await app.go("/renda");
    await app.page.getByRole("button", { name: "Fonte de renda" }).focus();
    await app.page.keyboard.press("Enter");
    await app.page.getByRole("dialog", { name: "Nova fonte de renda" }).waitFor();
    await app.page.waitForFunction(() => document.activeElement?.id === "income-name");
    await app.page.keyboard.press("Control+a");
    await app.page.keyboard.type("Aluguel recebido");
    await app.page.keyboard.press("Tab");
    await app.page.waitForFunction(() => document.activeElement?.id === "income-gross");
    await app.page.keyboard.type("120000");
    await app.page.keyboard.press("Enter");
    await app.page.getByText('Renda "Aluguel recebido" cadastrada.').waitFor();
  });
});

describe("budget page", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("both anchor forms bring the limits into view", async () => {
    for (const hash of ["#/orcamento?secao=limites", "#/orcamento#limites"]) {
      await app.go("/");
      await app.page.evaluate((h) => (location.hash = h), hash);
      await app.page.waitForSelector("section.page[data-route='/orcamento']:not([aria-busy])");
      // Scrolled down to the card, which then shows near the top or, at the end of the page, whole.
      await app.page.waitForFunction(() => {
        const card = document.getElementById("limites")!.getBoundingClientRect();
        const scrolled = window.scrollY > 0 || [...document.querySelectorAll("*")].some((e) => e.scrollTop > 0);
        return scrolled && card.top >= 0 && (card.top < 200 || card.bottom <= innerHeight);
      });
    }
  });

  test("a limit added with Enter, removed with the bin and brought back with Desfazer", async () => {
    await app.go("/orcamento");
    await app.page.locator("#limit-amount").click();
    await app.page.keyboard.type("50000");
    await app.page.keyboard.press("Enter");
    const row = app.page.locator(".limit-row[data-category='c-moradia']");
    await row.waitFor();
    const limits = (await app.call("view.budget", { month: "2026-03" })).limits.rows;
    assert.equal(await textOf(app, ".limit-row[data-category='c-moradia'] .level"), limits[0].badge);
    await row.getByRole("button", { name: "Tirar o limite de Moradia" }).click();
    await app.page.getByText("Limite de Moradia removido.").waitFor();
    await row.waitFor({ state: "detached" });
    await app.page.getByRole("button", { name: "Desfazer" }).click();
    await row.waitFor();
    const settings = (await app.call("getDocument")).settings;
    assert.deepEqual(settings.categoryLimits, { "c-moradia": 500 });
  });

  test("letters typed in the category select stay in it: no shortcut of the page acts on them", async () => {
    await app.go("/orcamento");
    // Every key that reaches the window, where the page's shortcuts listen.
    await app.page.evaluate(() => {
      const w = window as unknown as { reached: string[] };
      w.reached = [];
      addEventListener("keydown", (e) => w.reached.push(e.key));
    });
    const select = app.page.locator("#limit-category");
    await select.focus();
    await app.page.keyboard.press("n");
    await app.page.keyboard.press("ArrowDown");
    await app.page.waitForSelector("#limit-category[aria-expanded='true']");
    await app.page.keyboard.press("Escape");
    await app.page.waitForSelector("#limit-category[aria-expanded='false']");
    assert.deepEqual(await app.page.evaluate(() => (window as unknown as { reached: string[] }).reached), []);
    // The same letter outside the select is the quick entry's shortcut.
    await select.blur();
    await app.page.keyboard.press("n");
    const entry = app.page.getByRole("dialog").first();
    await entry.waitFor();
    assert.deepEqual(await app.page.evaluate(() => (window as unknown as { reached: string[] }).reached), ["n"]);
    await app.page.keyboard.press("Escape");
    await entry.waitFor({ state: "detached" });
  });

  test("the split dialog: a preset with its toast and Desfazer, a group typed over 100%", async () => {
    await app.go("/orcamento");
    await app.page.getByRole("button", { name: "Mudar a divisão" }).click();
    await app.page.getByRole("dialog", { name: "Mudar a divisão" }).waitFor();
    await app.page.getByRole("button", { name: "60/20/20" }).click();
    await app.page.getByText("Divisão 60/20/20 aplicada.").waitFor();
    await app.page.getByRole("dialog", { name: "Mudar a divisão" }).waitFor({ state: "detached" });
    await waitText(app, ".budget-head h1", "Orçamento 60/20/20");
    await app.page.getByRole("button", { name: "Desfazer" }).click();
    await waitText(app, ".budget-head h1", "Orçamento 50/30/20");
    await app.page.getByRole("button", { name: "Mudar a divisão" }).click();
    await app.page.getByRole("dialog", { name: "Mudar a divisão" }).waitFor();
    const lazer = app.page.locator("#split-lazer");
    await lazer.fill("40");
    await app.page.getByText("A soma está em 110%: tire 10 pontos.").waitFor();
    await waitText(app, ".budget-head h1", "Orçamento 50/40/20");
  });
});

describe("goals page", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("a new goal: errors first, then created", async () => {
    await app.go("/metas");
    await app.page.getByRole("button", { name: "Nova meta" }).click();
    const dialog = app.page.getByRole("dialog", { name: "Nova meta" });
    await dialog.waitFor();
    await app.page.getByRole("button", { name: "Salvar" }).click();
    await dialog.getByText("Informe o nome da meta").waitFor();
    await dialog.getByText("Informe o valor alvo").waitFor();
    await app.page.waitForFunction(() => document.activeElement?.id === "goal-name");
    await dialog.getByLabel("Nome").fill("Notebook");
    await dialog.locator("#goal-target").click();
    await app.page.keyboard.type("600000");
    await app.page.getByRole("button", { name: "Salvar" }).click();
    await app.page.getByText('Meta "Notebook" criada.').waitFor();
    const card = app.page.locator(".goal-card", { hasText: "Notebook" });
    await card.waitFor();
    // Deadline a year ahead by default: 13 months counting this one.
    assert.match(clean(await card.textContent()), /Faltam 13 meses, contando março de 2026 \(de março de 2026 a março de 2027\)/);
  });

  test("moving money: more than saved is refused under the field; saving adds; Desfazer takes it back", async () => {
    await app.go("/metas");
    const card = app.page.locator(".goal-card[data-id='exemplo-chile']");
    await card.getByRole("button", { name: "Movimentar" }).click();
    const dialog = app.page.getByRole("dialog", { name: "Movimentar: Viagem para o Chile" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Retirar" }).click();
    await dialog.locator("#move-amount").click();
    await app.page.keyboard.type("500000");
    await app.page.locator(".dialog-foot").getByRole("button", { name: "Retirar" }).click();
    await dialog.getByText("Você só tem " + money(3100) + " guardado").waitFor();
    await dialog.getByRole("button", { name: "Guardar" }).click();
    await clearMoney(dialog.locator("#move-amount"));
    await app.page.keyboard.type("10000");
    await app.page.locator(".dialog-foot").getByRole("button", { name: "Guardar" }).click();
    await app.page.getByText(money(100) + " guardado em Viagem para o Chile.").waitFor();
    await waitText(app, ".goal-card[data-id='exemplo-chile'] .saved", money(3200));
    await app.page.getByRole("button", { name: "Desfazer" }).click();
    await waitText(app, ".goal-card[data-id='exemplo-chile'] .saved", money(3100));
  });

  test("editing a goal and removing it with Desfazer", async () => {
    await app.go("/metas");
    await app.page.getByRole("button", { name: "Editar Troca de carro" }).click();
    const dialog = app.page.getByRole("dialog", { name: "Editar: Troca de carro" });
    await dialog.waitFor();
    await dialog.getByLabel("Nome").fill("Carro novo");
    await app.page.getByRole("button", { name: "Salvar" }).click();
    await app.page.getByText("Meta atualizada.").waitFor();
    await app.page.getByRole("button", { name: "Excluir Carro novo" }).click();
    await app.page.getByText('"Carro novo" excluído.').waitFor();
    await app.page.locator(".goal-card[data-id='exemplo-carro']").waitFor({ state: "detached" });
    await app.page.getByRole("button", { name: "Desfazer" }).click();
    await app.page.locator(".goal-card[data-id='exemplo-carro']").waitFor();
  });
});

describe("accessibility of the three pages", () => {
  test("no serious or critical fault, wide and on a phone, light and dark, dialogs open too", async () => {
    for (const [options, name] of [
      [{ ...WIDE, colorScheme: "light" }, "wide light"],
      [{ ...PHONE, colorScheme: "dark" }, "phone dark"],
    ] as const) {
      const app = await exampleApp(options as BrowserContextOptions);
      try {
        for (const [route, opener] of [
          ["/renda", "Fonte de renda"],
          ["/orcamento", "Mudar a divisão"],
          ["/metas", "Nova meta"],
        ]) {
          await app.go(route);
          assert.deepEqual(await seriousViolations(app.page), [], `${name} ${route}`);
          await app.page.getByRole("button", { name: opener }).click();
          await app.page.getByRole("dialog").waitFor();
          assert.deepEqual(await seriousViolations(app.page), [], `${name} ${route} dialog`);
          await app.page.keyboard.press("Escape");
          await app.page.getByRole("dialog").waitFor({ state: "detached" });
        }
      } finally {
        await app.close();
      }
    }
  });
});

describe("privacy mode", () => {
  test("no amount shows on the three pages; the cushion opens from its masked button", async () => {
    const app = await exampleApp(WIDE, { privacy: true });
    try {
      for (const route of ["/renda", "/orcamento", "/metas"]) {
        await app.go(route);
        assert.deepEqual(await visibleAmounts(app.page), [], route);
      }
      await app.go("/orcamento");
      await app.page.getByRole("button", { name: "Folga no fim do mês: alterar" }).click();
      await app.page.waitForFunction(() => document.activeElement?.id === "cushion-value");
    } finally {
      await app.close();
    }
  });
});
