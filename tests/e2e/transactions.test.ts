// Recording and finding transactions on the example household as of 2026-03-10, in Debian's Chromium
// against `lorva serve`: an expense by quick entry (the "N" key), edited in the editor, found with the
// search and a chip, deleted and brought back with "Desfazer"; the pages pass axe at both sizes and the
// whole path works by keyboard alone.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { closeBrowser, launchBrowser, seriousViolations, type App, WIDE, PHONE, exampleApp } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

interface Tx {
  id: string;
  description: string;
  amount: number;
  type: string;
  categoryId?: string;
  method?: string;
  date: string;
}
const transactions = async (app: App): Promise<Tx[]> => (await app.call<{ transactions: Tx[] }>("getDocument")).transactions;
const rowNames = (app: App) => app.page.locator(".tx-list .row-name").allTextContents();

describe("recording an expense and finding it again", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("quick entry by the N key records an expense", async () => {
    const before = (await transactions(app)).length;
    await app.page.locator("body").press("n");
    // Wide: the menu beside the form, which starts on an expense.
    await app.page.getByRole("button", { name: /^Conta do mês/ }).click();
    await app.page.getByRole("dialog", { name: "Nova conta do mês" }).waitFor();
    await app.page.getByRole("button", { name: /^Gasto/ }).click();
    await app.page.getByRole("dialog", { name: "Novo gasto" }).waitFor();
    // Saving with no amount says what is missing and records nothing.
    await app.page.getByRole("button", { name: "Salvar gasto" }).click();
    await app.page.getByText("Digite um valor maior que zero.").waitFor();
    assert.equal((await transactions(app)).length, before);
    await app.page.locator("#qe-amount").pressSequentially("5230");
    await app.page.locator("#qe-description").fill("Feira do bairro");
    await app.page.getByRole("button", { name: "Débito", exact: true }).click();
    await app.page.getByRole("button", { name: "Salvar gasto" }).click();
    await app.page.getByText("Gasto de R$\u00a052,30 salvo: Feira do bairro, em 10/03/2026.").waitFor();
    const all = await transactions(app);
    const added = all.find((t) => t.description === "Feira do bairro");
    assert.ok(added);
    assert.deepEqual([added.amount, added.type, added.method, added.date], [52.3, "expense", "debito", "2026-03-10"]);
    assert.equal(all.length, before + 1);
  });

  test("the transactions page finds it with the search and a chip, and the editor changes it", async () => {
    await app.go("/lancamentos");
    await app.page.locator("input.search").fill("BAIRRO");
    await app.page.waitForFunction(() => document.querySelectorAll(".tx-list .row-name").length === 1);
    assert.deepEqual(await rowNames(app), ["Feira do bairro"]);
    assert.equal((await app.page.locator(".tx-list .row-status").textContent())?.trim(), "saída");
    await app.page.getByRole("button", { name: "Fora dos gastos" }).click();
    await app.page.getByText("Nada encontrado").waitFor();
    await app.page.getByRole("button", { name: "Saídas" }).click();
    await app.page.locator(".tx-list .row-name").first().waitFor();

    await app.page.locator(".tx-list .row-button").first().click();
    const sheet = app.page.getByRole("dialog", { name: "Lançamento" });
    await sheet.locator(".badge-pill", { hasText: "Gasto" }).waitFor();
    await sheet.getByRole("button", { name: "Editar" }).click();
    const editor = app.page.getByRole("dialog", { name: "Editar lançamento" });
    await editor.waitFor();
    await editor.locator("#tx-description").fill("Feira orgânica");
    await editor.getByRole("button", { name: "Salvar" }).click();
    await app.page.getByText("Lançamento atualizado.").waitFor();
    await editor.waitFor({ state: "detached" });
    // The sheet under the editor shows the change; Escape closes it.
    await sheet.getByText("Feira orgânica").waitFor();
    await app.page.keyboard.press("Escape");
    await sheet.waitFor({ state: "detached" });
    assert.ok((await transactions(app)).some((t) => t.description === "Feira orgânica" && t.amount === 52.3));
  });

  test("deleting asks nothing and Desfazer brings it back", async () => {
    await app.page.locator("input.search").fill("orgânica");
    await app.page.waitForFunction(() => document.querySelector(".tx-list .row-name")?.textContent === "Feira orgânica");
    const before = await transactions(app);
    await app.page.locator(".tx-list .row-button").first().click();
    await app.page.getByRole("dialog", { name: "Lançamento" }).getByRole("button", { name: "Excluir" }).click();
    await app.page.getByText("\"Feira orgânica\" excluído.").waitFor();
    await app.page.getByText("Nada encontrado").waitFor();
    assert.equal((await transactions(app)).length, before.length - 1);
    await app.page.locator(".toast", { hasText: "excluído" }).getByRole("button", { name: "Desfazer" }).click();
    await app.page.waitForFunction(() => document.querySelector(".tx-list .row-name")?.textContent === "Feira orgânica");
    assert.deepEqual(await transactions(app), before);
  });

  test("the page opens on a kind from the address", async () => {
    await app.go("/lancamentos?tipo=transferencias");
    await app.page.locator("input.search").fill("");
    await app.page.waitForFunction(() => document.querySelector(".chip[aria-pressed=true]")?.textContent !== "Todos");
  });
});

describe("by keyboard alone, and without accessibility faults", () => {
  for (const [name, options] of [["wide", WIDE], ["phone", PHONE]] as const)
    test(`transactions page, editor and quick entry pass axe (${name})`, async () => {
      const app = await exampleApp(options);
      try {
        await app.go("/lancamentos");
        assert.deepEqual(await seriousViolations(app.page), []);
        await app.page.locator(".tx-list .row-button").first().click();
        await app.page.getByRole("dialog", { name: "Lançamento" }).waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
        await app.page.getByRole("dialog", { name: "Lançamento" }).getByRole("button", { name: "Editar" }).click();
        await app.page.getByRole("dialog", { name: "Editar lançamento" }).waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
        await app.page.keyboard.press("Escape");
        await app.page.getByRole("dialog", { name: "Editar lançamento" }).waitFor({ state: "detached" });
        await app.page.keyboard.press("Escape");
        await app.page.getByRole("dialog", { name: "Lançamento" }).waitFor({ state: "detached" });
        await app.page.evaluate(() => (location.hash = "#/lancamentos?novo=gasto"));
        await app.page.getByRole("dialog", { name: "Novo lançamento" }).waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
        await app.page.keyboard.press("Escape");
        await app.page.getByRole("dialog", { name: "Novo lançamento" }).waitFor({ state: "detached" });
        // The quick entry: the floating button on a phone (its menu first), "Lançar" in the wide header.
        if (name === "phone") {
          await app.page.getByRole("button", { name: "Lançar gasto, entrada ou conta" }).click();
          await app.page.getByRole("dialog", { name: "O que você quer lançar?" }).waitFor();
        } else {
          await app.page.getByRole("button", { name: "Lançar", exact: true }).click();
          await app.page.getByRole("dialog", { name: "Novo gasto" }).waitFor();
        }
        assert.deepEqual(await seriousViolations(app.page), []);
      } finally {
        await app.close();
      }
    });

  test("an expense recorded with the keyboard only", async () => {
    const app = await exampleApp();
    try {
      await app.go("/lancamentos");
      await app.page.locator("body").press("n");
      await app.page.getByRole("dialog", { name: "Novo gasto" }).waitFor();
      // Focus starts inside the dialog; Tab reaches "Gasto" and Enter chooses it.
      for (let i = 0; i < 8 && !(await app.page.evaluate(() => document.activeElement?.textContent?.startsWith("Gasto"))); i++)
        await app.page.keyboard.press("Tab");
      await app.page.keyboard.press("Enter");
      await app.page.getByRole("dialog", { name: "Novo gasto" }).waitFor();
      await app.page.locator("#qe-amount").focus();
      await app.page.keyboard.type("1990");
      await app.page.keyboard.press("Tab");
      await app.page.keyboard.type("Padaria teclado");
      await app.page.keyboard.press("Enter");
      await app.page.getByText(/Padaria teclado, em 10\/03\/2026/).waitFor();
      const found = (await transactions(app)).find((t) => t.description === "Padaria teclado");
      assert.equal(found?.amount, 19.9);
    } finally {
      await app.close();
    }
  });
});
