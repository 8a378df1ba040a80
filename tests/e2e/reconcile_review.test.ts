// "Revisar extrato" on the example household as of 2026-03-10, with two statement payments the engine
// is not sure about (the energy bill of March, with its own value, and the internet bill): the banner
// over the transactions list opens the dialog; "É o mesmo" links one (its row then reads "ligado a …",
// and so does the editor), "Não é" refuses the other, which does not come back after a reload; the
// month page opens the same dialog; axe finds nothing serious at 390 px and 1440 px, light and dark;
// the whole path works by keyboard alone. Installment purchases found in the statement (two charges of
// one card purchase, one of another): the home card counts them beside the payments, "Adicionar"
// creates the purchase with the charged installments paid, "Ignorar" and its "Desfazer" work, and with
// everything answered the dialog says "Tudo conferido ✓".
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { closeBrowser, launchBrowser, loadExample, lorvaCall, openApp, seriousViolations, tempDir, type App, WIDE, PHONE } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

// Far enough from the due days that the engine asks instead of linking by itself.
const PAYMENTS = [
  { id: "rv-energia", date: "2026-03-06", description: "Pix enviado energia", amount: 236.4, type: "expense", institutionId: "exemplo-bb", method: "pix" },
  { id: "rv-internet", date: "2026-03-04", description: "Pagto internet", amount: 109.9, type: "expense", institutionId: "exemplo-bb", method: "pix" },
];

// Tagged card charges the plan does not hold: Magalu seen twice (installments 2 and 3 of 10), Netshoes once.
const CHARGES = [
  { id: "pc-magalu-2", date: "2026-02-05", description: "MAGALU*MAGALU 02/10", amount: 349.9, type: "expense", institutionId: "exemplo-nubank", categoryId: "c-compras", method: "credito" },
  { id: "pc-magalu-3", date: "2026-03-05", description: "MAGALU*MAGALU 03/10", amount: 349.9, type: "expense", institutionId: "exemplo-nubank", categoryId: "c-compras", method: "credito" },
  { id: "pc-netshoes", date: "2026-03-02", description: "NETSHOES 01/04", amount: 120, type: "expense", institutionId: "exemplo-inter", method: "credito" },
];

async function reviewApp(options: object = WIDE, settings: Record<string, unknown> = {}, records: object[] = PAYMENTS): Promise<App> {
  const dir = tempDir();
  loadExample(dir, settings);
  lorvaCall(dir, "upsertMany", { collection: "transactions", records });
  const app = await openApp(dir, options);
  await app.page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
  return app;
}

interface Tx {
  id: string;
  settles?: string;
  settlesPaid?: boolean;
  notSettles?: string[];
  notInstallment?: boolean;
}
const stored = async (app: App, id: string): Promise<Tx> => (await app.call<{ transactions: Tx[] }>("getDocument")).transactions.find((t) => t.id === id)!;
const dialog = (app: App) => app.page.getByRole("dialog", { name: "Revisar extrato" });
const notice = (app: App) => dialog(app).locator(".review-done");
const item = (app: App, description: string) => dialog(app).locator(".review-item", { hasText: description });

describe("reviewing the statement", () => {
  let app: App;
  before(async () => (app = await reviewApp()));
  after(() => app.close());

  test("the banner opens the dialog with each payment, what it would pay and why", async () => {
    await app.go("/lancamentos");
    const banner = app.page.locator(".review-banner");
    await banner.getByText("2 pagamentos para conferir").waitFor();
    await banner.getByRole("button", { name: "Revisar" }).click();
    await dialog(app).getByRole("heading", { name: "É o mesmo pagamento?" }).waitFor();
    const energy = item(app, "Pix enviado energia");
    assert.deepEqual(await energy.locator(".row-sub").allTextContents(), ["Extrato · 06 mar · Conta BB", "Despesa · vence 15 mar"]);
    assert.deepEqual(await energy.locator(".review-amount").allTextContents(), ["R$\u00a0236,40", "R$\u00a0236,40"]);
    assert.equal(await energy.locator(".review-reason").textContent(), "mesmo valor · nome parecido");
    assert.equal(await dialog(app).locator(".review-item").count(), 2);
  });

  test("'É o mesmo' links the payment: it leaves the list and its row reads 'ligado a'", async () => {
    await item(app, "Pix enviado energia").getByRole("button", { name: "É o mesmo" }).click();
    await notice(app).getByText("Pagamento conferido: Energia.").waitFor();
    await item(app, "Pix enviado energia").waitFor({ state: "detached" });
    assert.equal((await stored(app, "rv-energia")).settles, "bill:exemplo-energia:2026-03");
    await dialog(app).getByRole("button", { name: "Fechar" }).click();
    await dialog(app).waitFor({ state: "detached" });
    // Focus goes back to the banner's button.
    await app.page.waitForFunction(() => document.activeElement?.textContent === "Revisar");
    const row = app.page.locator(".tx-row", { hasText: "Pix enviado energia" });
    await row.locator(".link-line", { hasText: "ligado a Energia · mar/26" }).waitFor();
    assert.equal((await row.locator(".link-badge").textContent())?.trim(), "Paga");
    assert.equal(await row.locator(".row-status").textContent(), "fora dos gastos");
    await app.page.locator(".review-banner").getByText("1 pagamento para conferir").waitFor();
  });

  test("the editor shows the link too", async () => {
    await app.page.locator(".tx-row", { hasText: "Pix enviado energia" }).locator(".row-button").click();
    await app.page.getByRole("dialog", { name: "Lançamento" }).getByRole("button", { name: "Editar" }).click();
    const editor = app.page.getByRole("dialog", { name: "Editar lançamento" });
    await editor.locator(".editor-link", { hasText: "ligado a Energia · mar/26" }).waitFor();
    await app.page.keyboard.press("Escape");
    await editor.waitFor({ state: "detached" });
    // Escape reaches the sheet once focus is back in it.
    await app.page.waitForFunction(() => document.activeElement?.textContent?.trim() === "Editar");
    await app.page.keyboard.press("Escape");
    await app.page.getByRole("dialog", { name: "Lançamento" }).waitFor({ state: "detached" });
  });

  test("'Não é' refuses the other, and it does not come back after a reload", async () => {
    await app.page.locator(".review-banner").getByRole("button", { name: "Revisar" }).click();
    await item(app, "Pagto internet").getByRole("button", { name: "Não é" }).click();
    await notice(app).getByText('"Pagto internet" não é Internet fibra.').waitFor();
    await dialog(app).getByText("Tudo conferido ✓").waitFor();
    await dialog(app).getByText("Não há mais pagamentos nem compras parceladas para revisar.").waitFor();
    assert.deepEqual((await stored(app, "rv-internet")).notSettles, ["bill:exemplo-internet:2026-03"]);
    await app.page.reload();
    await app.page.waitForSelector("section.page[data-route='/lancamentos']:not([aria-busy])");
    await app.page.locator(".tx-row", { hasText: "Pagto internet" }).waitFor();
    assert.equal(await app.page.locator(".review-banner").count(), 0);
    assert.equal((await app.call<{ count: number }>("reconcileSuggestions")).count, 0);
    assert.equal((await stored(app, "rv-internet")).settles, undefined);
    // An address can open the dialog: with nothing left it says so.
    await app.go("/lancamentos?revisar=1");
    await dialog(app).getByText("Tudo conferido ✓").waitFor();
    await app.page.keyboard.press("Escape");
    await dialog(app).waitFor({ state: "detached" });
  });
});

describe("installment purchases found in the statement", () => {
  let app: App;
  before(async () => (app = await reviewApp(WIDE, {}, [...PAYMENTS, ...CHARGES])));
  after(() => app.close());
  const card = () => app.page.locator(".review-banner");

  test("the home card counts the payments and the purchases; the dialog lists the purchases after the payments", async () => {
    await card().getByText("Revisar extrato").waitFor();
    assert.equal(await card().locator(".review-summary").textContent(), "2 pagamentos para conferir · 2 compras parceladas encontradas");
    await card().getByRole("button", { name: "Revisar" }).click();
    const headings = dialog(app).locator(".review-heading");
    await headings.nth(1).waitFor();
    assert.deepEqual(await headings.allTextContents(), ["É o mesmo pagamento?", "Compras parceladas no extrato"]);
    const found = dialog(app).locator(".review-found");
    assert.deepEqual(await found.locator(".row-name").allTextContents(), ["Magalu", "Netshoes"]);
    assert.deepEqual(await found.first().locator(".row-sub").allTextContents(), [
      "10x de R$\u00a0349,90 · parcela 3 de 10 · desde jan/26 · Nubank",
      "Faltam 7 parcelas (R$\u00a02.449,30)",
    ]);
    assert.equal(await found.first().locator(".review-amount").textContent(), "R$\u00a03.499,00");
    assert.equal(await found.nth(1).locator(".row-sub").nth(1).textContent(), "Faltam 3 parcelas (R$\u00a0360,00)");
  });

  test("'Adicionar' creates the purchase with the charged installments paid and ties the charges to it", async () => {
    await item(app, "Magalu").getByRole("button", { name: "Adicionar" }).click();
    await notice(app).getByText("Compra Magalu adicionada em Compras parceladas.").waitFor();
    await item(app, "Magalu").waitFor({ state: "detached" });
    const doc = await app.call<{ purchases: { id: string; name: string; paid: number[]; firstDue: string; total: number }[]; transactions: Tx[] }>("getDocument");
    const magalu = doc.purchases.find((p) => p.name === "Magalu")!;
    assert.deepEqual([magalu.paid, magalu.firstDue, magalu.total], [[0, 1, 2], "2026-01-05", 3499]);
    const tied = doc.transactions.filter((t) => t.id.startsWith("pc-magalu")).map((t) => [t.id, t.settles, t.settlesPaid]);
    assert.deepEqual(tied, [
      ["pc-magalu-2", `inst:${magalu.id}:1`, true],
      ["pc-magalu-3", `inst:${magalu.id}:2`, true],
    ]);
  });

  test("'Ignorar' and its 'Desfazer'; with everything answered, 'Tudo conferido ✓'", async () => {
    await item(app, "Netshoes").getByRole("button", { name: "Ignorar" }).click();
    await notice(app).getByText("Compra Netshoes ignorada.").waitFor();
    await item(app, "Netshoes").waitFor({ state: "detached" });
    assert.equal((await stored(app, "pc-netshoes")).notInstallment, true);
    await notice(app).getByRole("button", { name: "Desfazer" }).click();
    await item(app, "Netshoes").waitFor();
    assert.equal((await stored(app, "pc-netshoes")).notInstallment, undefined);
    await item(app, "Netshoes").getByRole("button", { name: "Ignorar" }).click();
    await item(app, "Netshoes").waitFor({ state: "detached" });
    for (const description of ["Pix enviado energia", "Pagto internet"]) {
      await item(app, description).getByRole("button", { name: "Não é" }).click();
      await item(app, description).waitFor({ state: "detached" });
    }
    await dialog(app).getByText("Tudo conferido ✓").waitFor();
    // The empty state's own "Fechar" (the dialog's corner button has the same name).
    await dialog(app).locator(".btn.primary", { hasText: "Fechar" }).click();
    await dialog(app).waitFor({ state: "detached" });
    await card().waitFor({ state: "detached" });
  });
});

describe("the month page opens it too", () => {
  test("from its banner, and 'Desfazer' in the dialog puts the answer back", async () => {
    const app = await reviewApp();
    try {
      await app.go("/mes");
      await app.page.locator(".review-banner").getByRole("button", { name: "Revisar" }).click();
      await item(app, "Pagto internet").getByRole("button", { name: "Não é" }).click();
      await notice(app).getByText('"Pagto internet" não é Internet fibra.').waitFor();
      await notice(app).getByRole("button", { name: "Desfazer" }).click();
      await item(app, "Pagto internet").waitFor();
      assert.equal((await stored(app, "rv-internet")).notSettles, undefined);
    } finally {
      await app.close();
    }
  });
});

describe("by keyboard alone, and without accessibility faults", () => {
  for (const [name, options, theme] of [
    ["1440 px, light", WIDE, "light"],
    ["390 px, dark", { ...PHONE, colorScheme: "dark" }, "dark"],
  ] as const)
    test(`the banner and the dialog pass axe (${name})`, async () => {
      const app = await reviewApp(options, { theme });
      try {
        await app.go("/lancamentos");
        await app.page.locator(".review-banner").waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
        await app.page.locator(".review-banner").getByRole("button", { name: "Revisar" }).click();
        await item(app, "Pagto internet").waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
      } finally {
        await app.close();
      }
    });

  for (const [name, options, theme] of [
    ["1440 px, light", WIDE, "light"],
    ["390 px, dark", { ...PHONE, colorScheme: "dark" }, "dark"],
  ] as const)
    test(`the home card and the dialog with purchases pass axe (${name})`, async () => {
      const app = await reviewApp(options, { theme }, [...PAYMENTS, ...CHARGES]);
      try {
        await app.page.locator(".review-banner").waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
        await app.page.locator(".review-banner").getByRole("button", { name: "Revisar" }).click();
        await item(app, "Netshoes").waitFor();
        assert.deepEqual(await seriousViolations(app.page), []);
      } finally {
        await app.close();
      }
    });

  test("open, answer both and close with the keyboard only", async () => {
    const app = await reviewApp();
    try {
      await app.go("/lancamentos");
      await app.page.locator(".review-banner").waitFor();
      const focusedText = () => app.page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");
      for (let i = 0; i < 80 && (await focusedText()) !== "Revisar"; i++) await app.page.keyboard.press("Tab");
      assert.equal(await focusedText(), "Revisar");
      await app.page.keyboard.press("Enter");
      await item(app, "Pagto internet").waitFor();
      const first = await dialog(app).locator(".review-item .row-name").first().textContent();
      const [accepted, refused] = first === "Pagto internet" ? ["rv-internet", "rv-energia"] : ["rv-energia", "rv-internet"];
      // Focus starts inside the dialog; Tab reaches the first "É o mesmo".
      for (let i = 0; i < 10 && (await focusedText()) !== "É o mesmo"; i++) await app.page.keyboard.press("Tab");
      await app.page.keyboard.press("Enter");
      await notice(app).getByText(/^Pagamento conferido: /).waitFor();
      // The answered one is gone and focus is on the next one's "É o mesmo".
      await app.page.waitForFunction(() => document.querySelectorAll(".review-item").length === 1);
      await app.page.waitForFunction(() => document.activeElement?.textContent?.trim() === "É o mesmo");
      await app.page.keyboard.press("Shift+Tab");
      assert.equal(await focusedText(), "Não é");
      await app.page.keyboard.press("Enter");
      await dialog(app).getByText("Tudo conferido ✓").waitFor();
      await app.page.waitForFunction(() => document.activeElement?.textContent?.trim() === "Fechar");
      await app.page.keyboard.press("Enter");
      await dialog(app).waitFor({ state: "detached" });
      const doc = await app.call<{ transactions: Tx[] }>("getDocument");
      const answered = doc.transactions.filter((t) => PAYMENTS.some((p) => p.id === t.id)).map((t) => [t.id, t.settles ?? "", t.notSettles ?? []]);
      const key = { "rv-energia": "bill:exemplo-energia:2026-03", "rv-internet": "bill:exemplo-internet:2026-03" } as Record<string, string>;
      assert.deepEqual(
        answered.sort(),
        [
          [accepted, key[accepted], []],
          [refused, "", [key[refused]]],
        ].sort(),
      );
    } finally {
      await app.close();
    }
  });

  test("from the home card: add one purchase and ignore the other with the keyboard only", async () => {
    const app = await reviewApp(WIDE, {}, CHARGES);
    try {
      await app.page.locator(".review-banner").waitFor();
      const focusedText = () => app.page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");
      for (let i = 0; i < 80 && (await focusedText()) !== "Revisar"; i++) await app.page.keyboard.press("Tab");
      assert.equal(await focusedText(), "Revisar");
      await app.page.keyboard.press("Enter");
      await item(app, "Netshoes").waitFor();
      for (let i = 0; i < 10 && (await focusedText()) !== "Adicionar"; i++) await app.page.keyboard.press("Tab");
      await app.page.keyboard.press("Enter");
      await notice(app).getByText("Compra Magalu adicionada em Compras parceladas.").waitFor();
      // Focus goes to what is left: Netshoes's "Adicionar"; "Ignorar" is just before it.
      await app.page.waitForFunction(() => document.querySelectorAll(".review-item").length === 1);
      await app.page.waitForFunction(() => document.activeElement?.textContent?.trim() === "Adicionar");
      await app.page.keyboard.press("Shift+Tab");
      assert.equal(await focusedText(), "Ignorar");
      await app.page.keyboard.press("Enter");
      await dialog(app).getByText("Tudo conferido ✓").waitFor();
      await app.page.waitForFunction(() => document.activeElement?.textContent?.trim() === "Fechar");
      await app.page.keyboard.press("Enter");
      await dialog(app).waitFor({ state: "detached" });
      const doc = await app.call<{ purchases: { name: string }[]; transactions: Tx[] }>("getDocument");
      assert.ok(doc.purchases.some((p) => p.name === "Magalu"));
      assert.equal(doc.transactions.find((t) => t.id === "pc-netshoes")!.notInstallment, true);
    } finally {
      await app.close();
    }
  });
});
