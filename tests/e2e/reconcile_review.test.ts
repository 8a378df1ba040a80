// "Revisar extrato" on the example household as of 2026-03-10, with two statement payments the engine
// is not sure about (the energy bill of March, with its own value, and the internet bill): the banner
// over the transactions list opens the dialog; "É o mesmo" links one (its row then reads "ligado a …",
// and so does the editor), "Não é" refuses the other, which does not come back after a reload; the
// month page opens the same dialog; axe finds nothing serious at 390 px and 1440 px, light and dark;
// the whole path works by keyboard alone.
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

async function reviewApp(options: object = WIDE, settings: Record<string, unknown> = {}): Promise<App> {
  const dir = tempDir();
  loadExample(dir, settings);
  lorvaCall(dir, "upsertMany", { collection: "transactions", records: PAYMENTS });
  const app = await openApp(dir, options);
  await app.page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
  return app;
}

interface Tx {
  id: string;
  settles?: string;
  notSettles?: string[];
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
});
