// The registry page ("/cadastros") on the example household as of 2026-03-10, in Debian's Chromium
// against `lorva serve`: registering a bank with a typed balance, two cards of one bank sharing a limit
// (the partner in the form, then the group's switch), a category, deleting a record in use (the page
// says so and Cancelar keeps it), deleting an unused one and undoing it, the form's guard against
// losing typed text, and no serious accessibility fault, wide and on a phone, with a form open.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { clearMoney, closeBrowser, launchBrowser, loadExample, openApp, seriousViolations, tempDir, type App, WIDE, PHONE } from "./support";
import { formatMoney } from "../../web/src/format/money";
import type { Page } from "playwright-core";


before(() => launchBrowser());
after(() => closeBrowser());

const institution = (app: App, name: string) =>
  app.call<any>("getDocument").then((d) => d.institutions.find((i: { name: string }) => i.name === name));

/** Picks `option` in the kit select named `label` inside the open dialog. */
async function choose(page: Page, label: string, option: string) {
  await page.getByRole("dialog").getByRole("combobox", { name: label }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

async function openNewForm(page: Page) {
  await page.getByRole("button", { name: "Conta ou cartão" }).click();
  await page.getByRole("dialog", { name: "Nova conta, cartão ou destino" }).waitFor();
}

async function save(page: Page, toastText: string) {
  await page.getByRole("dialog").getByRole("button", { name: "Salvar" }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  await page.locator(".toast-text", { hasText: toastText }).waitFor();
}

describe("the registry page", () => {
  let app: App;
  before(async () => {
    const dir = tempDir();
    loadExample(dir);
    app = await openApp(dir, WIDE);
    await app.go("/cadastros");
  });
  after(() => app.close());

  test("groups the example household's institutions by bank", async () => {
    const titles = await app.page.locator(".reg-group h2").allTextContents();
    assert.deepEqual(titles, ["Banco do Brasil", "Caixa", "Imobiliária", "Inter", "Nubank", "PicPay"]);
    assert.equal(await app.page.getByRole("tab", { name: "Contas e cartões (6)" }).getAttribute("aria-selected"), "true");
    assert.deepEqual(await seriousViolations(app.page), []);
  });

  test("a bank registered with a negative balance shows it, dated today", async () => {
    const page = app.page;
    await openNewForm(page);
    await choose(page, "Banco / marca", "Sicredi");
    assert.equal(await page.getByRole("dialog").getByRole("textbox", { name: "Nome" }).inputValue(), "Sicredi");
    await clearMoney(page.locator("#inst-balance"));
    await page.locator("#inst-balance").pressSequentially("123456");
    await page.getByRole("dialog").getByRole("tab", { name: "Negativo" }).click();
    assert.deepEqual(await seriousViolations(page), []);
    await save(page, 'Cadastro de "Sicredi" salvo.');
    const saved = await institution(app, "Sicredi");
    assert.equal(saved.manualBalance, -1234.56);
    assert.equal(saved.manualBalanceAt, "2026-03-10");
    const row = page.locator(`.reg-row[data-id='${saved.id}']`);
    await row.waitFor();
    assert.equal((await row.locator(".row-sub").textContent())?.replace(/\s/g, " "), `Saldo ${formatMoney(-1234.56)} · informado hoje`.replace(/\s/g, " "));
    assert.equal(await row.locator(".row-name").textContent(), "Conta");
  });

  test("two cards of one bank share a limit through the form, and the group's switch separates them", async () => {
    const page = app.page;
    await openNewForm(page);
    await choose(page, "Banco / marca", "Sicredi");
    await choose(page, "Tipo", "Cartão de crédito");
    await page.getByRole("dialog").getByRole("textbox", { name: "Nome" }).fill("Sicredi Gold");
    await page.locator("#inst-limit").pressSequentially("500000");
    await save(page, 'Cadastro de "Sicredi Gold" salvo.');

    await openNewForm(page);
    await choose(page, "Banco / marca", "Sicredi");
    await choose(page, "Tipo", "Cartão de crédito");
    await page.getByRole("dialog").getByRole("textbox", { name: "Nome" }).fill("Sicredi Black");
    await choose(page, "Divide o limite com", "Sicredi Gold");
    await save(page, 'Cadastro de "Sicredi Black" salvo.');
    const gold = await institution(app, "Sicredi Gold");
    const black = await institution(app, "Sicredi Black");
    assert.equal(gold.limitGroup, "lg-" + gold.id);
    assert.equal(black.limitGroup, gold.limitGroup);
    assert.deepEqual([black.closingDay, black.dueDay], [1, 10]);

    const shared = page.getByRole("switch", { name: "Os 2 cartões dividem o mesmo limite" });
    await page.waitForFunction(() => document.querySelectorAll(".reg-group input[role=switch]:checked").length === 1);
    assert.equal(await shared.isChecked(), true);
    await shared.click();
    await page.waitForFunction(() => document.querySelectorAll(".reg-group input[role=switch]:checked").length === 0);
    assert.deepEqual([(await institution(app, "Sicredi Gold")).limitGroup, (await institution(app, "Sicredi Black")).limitGroup], ["", ""]);
  });

  test("deleting an institution in use says so and Cancelar keeps it", async () => {
    const page = app.page;
    await page.getByRole("button", { name: "Excluir Conta BB" }).click();
    const ask = page.getByRole("alertdialog", { name: 'Excluir "Conta BB"?' });
    await ask.waitFor();
    assert.equal(await ask.locator("#confirm-text").textContent(), "Está em uso em contas, compras, lançamentos, rendas, dívidas ou investimentos, que ficarão sem banco.");
    await ask.getByRole("button", { name: "Cancelar" }).click();
    await ask.waitFor({ state: "detached" });
    assert.ok(await institution(app, "Conta BB"));
  });

  test("an unused institution is deleted and Desfazer brings it back", async () => {
    const page = app.page;
    const gold = await institution(app, "Sicredi Gold");
    await page.getByRole("button", { name: "Excluir Sicredi Gold" }).click();
    const ask = page.getByRole("alertdialog", { name: 'Excluir "Sicredi Gold"?' });
    assert.equal(await ask.locator("#confirm-text").textContent(), "Você ainda pode desfazer logo em seguida.");
    await ask.getByRole("button", { name: "Excluir" }).click();
    await page.locator(".toast-text", { hasText: '"Sicredi Gold" excluído.' }).waitFor();
    await page.locator(`.reg-row[data-id='${gold.id}']`).waitFor({ state: "detached" });
    assert.equal(await institution(app, "Sicredi Gold"), undefined);
    await page.locator(".toast", { hasText: '"Sicredi Gold" excluído.' }).getByRole("button", { name: "Desfazer" }).click();
    await page.locator(`.reg-row[data-id='${gold.id}']`).waitFor();
    assert.deepEqual(await institution(app, "Sicredi Gold"), gold);
  });

  test("a changed form asks before dropping what was typed", async () => {
    const page = app.page;
    await openNewForm(page);
    await page.getByRole("dialog").getByRole("textbox", { name: "Nome" }).fill("Rascunho");
    await page.getByRole("dialog").getByRole("button", { name: "Cancelar" }).click();
    const ask = page.getByRole("alertdialog", { name: "Descartar alterações?" });
    await ask.getByRole("button", { name: "Cancelar" }).click();
    assert.equal(await page.getByRole("dialog").getByRole("textbox", { name: "Nome" }).inputValue(), "Rascunho");
    // Escape reaches the form once focus is back in it.
    await page.waitForFunction(() => document.activeElement?.closest("[role=dialog]") != null);
    await page.keyboard.press("Escape");
    await ask.getByRole("button", { name: "Descartar" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    assert.equal(await institution(app, "Rascunho"), undefined);
  });

  test("a category is created in its budget group", async () => {
    const page = app.page;
    await page.getByRole("tab", { name: /^Categorias/ }).click();
    await page.getByRole("button", { name: "Categoria", exact: true }).click();
    await page.getByRole("dialog", { name: "Nova categoria" }).waitFor();
    await page.getByRole("dialog").getByRole("textbox", { name: "Nome" }).fill("Presentes da família");
    await choose(page, "Grupo do orçamento", "Lazer e desejos");
    await save(page, 'Categoria "Presentes da família" criada.');
    const lazer = page.locator("section.card", { has: page.getByRole("heading", { name: "Lazer e desejos" }) });
    await lazer.getByText("Presentes da família").waitFor();
    assert.deepEqual(await seriousViolations(page), []);
    await page.getByRole("tab", { name: /^Contas e cartões/ }).click();
  });

  test("a wallet is registered by keyboard alone", async () => {
    const page = app.page;
    const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    for (let i = 0; i < 60 && (await focused()) !== "Conta ou cartão"; i++) await page.keyboard.press("Tab");
    assert.equal(await focused(), "Conta ou cartão");
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: "Nova conta, cartão ou destino" }).waitFor();
    // Focus starts in the name; the kind is the field before it.
    await page.waitForFunction(() => document.activeElement?.getAttribute("placeholder")?.startsWith("Ex.: Nubank Roxinho") === true);
    await page.keyboard.type("Carteira da casa");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("ArrowDown");
    await page.getByRole("listbox", { name: "Tipo" }).waitFor();
    await page.keyboard.type("Carte");
    await page.keyboard.press("Enter");
    await page.getByRole("listbox", { name: "Tipo" }).waitFor({ state: "detached" });
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await page.locator(".toast-text", { hasText: 'Cadastro de "Carteira da casa" salvo.' }).waitFor();
    const saved = await institution(app, "Carteira da casa");
    assert.deepEqual([saved.kind, saved.brand], ["wallet", "nubank"]);
  });

  test("an own logo is cut to its centred square, kept as a 96 × 96 PNG and shown instead of the badge", async () => {
    const page = app.page;
    // A 300 × 120 picture drawn by the browser itself.
    const picture = await page.evaluate(() => {
      const c = document.createElement("canvas");
      c.width = 300;
      c.height = 120;
      const g = c.getContext("2d")!;
      g.fillStyle = "#0a7";
      g.fillRect(0, 0, 300, 120);
      return c.toDataURL("image/png").split(",")[1];
    });
    await page.getByRole("button", { name: "Editar PicPay" }).click();
    await page.getByRole("dialog", { name: "Editar: PicPay" }).waitFor();
    await page.getByRole("dialog").locator("input[type=file]").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: Buffer.from(picture, "base64") });
    await page.getByRole("dialog").getByRole("button", { name: "Trocar imagem" }).waitFor();
    await save(page, "Alterações salvas.");
    const saved = await institution(app, "PicPay");
    assert.match(saved.logo, /^data:image\/png;base64,/);
    const png = Buffer.from(saved.logo.split(",")[1], "base64");
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [96, 96]);
    await page.locator(`.reg-row[data-id='${saved.id}'] img.mark.logo`).waitFor();
  });

  test("the brand-icon file is served: more than 3,000 brands, each [slug, title, colour, path]", async () => {
    const list = await app.page.evaluate(() => fetch("assets/brand-icons.json").then((r) => r.json()));
    assert.ok(list.length > 3000, String(list.length));
    for (const row of list) assert.ok(row.length === 4 && /^[a-z0-9_-]+$/.test(row[0]) && /^[0-9A-F]{6}$/i.test(row[2]) && /^[MmLlHhVvCcSsQqTtAaZzEe0-9., +-]+$/.test(row[3]), row[0]);
    // A logo picked there is stored as the person's own service, under its slug.
    const row = list.find((r: string[]) => r[0] === "mercadopago");
    await app.call("saveCustomService", { service: { key: "si:" + row[0], name: row[1], color: "#" + row[2], path: row[3] } });
    assert.equal((await app.call<any>("detectService", { name: "PIX MERCADO PAGO 123" }))?.key, "si:mercadopago");
  });

  test("no serious accessibility fault on a phone, with the form open", async () => {
    const phone = await app.context.browser()!.newContext({ ...PHONE, bypassCSP: true, reducedMotion: "reduce", locale: "pt-BR", colorScheme: "dark" });
    try {
      const small = await phone.newPage();
      await small.goto(app.served.address);
      await small.waitForSelector("#boot", { state: "detached" });
      await small.evaluate(() => (location.hash = "#/cadastros"));
      await small.waitForSelector("section.page[data-route='/cadastros']:not([aria-busy])");
      assert.deepEqual(await seriousViolations(small), []);
      await small.getByRole("button", { name: "Editar Nubank" }).click();
      await small.getByRole("dialog", { name: "Editar: Nubank" }).waitFor();
      assert.deepEqual(await seriousViolations(small), []);
    } finally {
      await phone.close();
    }
  });
});
