// A new person's first minutes, in Debian's Chromium against `lorva serve`: the onboarding skipped at
// once and gone through with a PIN and two banks (checked in the engine's document), then the PIN lock:
// three wrong PINs make it wait and refuse digits; the right one opens the app. And restoring another
// device's backup file from the onboarding.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import { closeBrowser, launchBrowser, loadExample, lorvaCall, openApp, removeDir, seriousViolations, tempDir } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

interface Doc {
  profile: { name?: string; completedAt?: string };
  settings: { pinHash?: string; pinLength?: number; theme?: string; palette?: string; dalvi?: { enabled?: boolean } };
  institutions: { name: string; brand: string; kind: string }[];
}

describe("onboarding", () => {
  test("skipping everything opens the app as \"Você\" with the assistant on, no PIN and no banks", async () => {
    const app = await openApp(tempDir(), { viewport: { width: 390, height: 844 } });
    try {
      await app.page.waitForSelector("[data-screen=onboarding]");
      assert.deepEqual(await seriousViolations(app.page), []);
      await app.page.getByRole("button", { name: "Pular e abrir sem PIN" }).click();
      await app.page.getByRole("button", { name: "Li e aceito" }).waitFor();
      const doc = await app.call<Doc>("getDocument");
      assert.equal(doc.profile.name, "Você");
      assert.ok(doc.profile.completedAt);
      assert.equal(doc.settings.dalvi?.enabled, true);
      assert.equal(doc.settings.pinHash, undefined);
      assert.deepEqual(doc.institutions, []);
    } finally {
      await app.close();
    }
  });

  test("the full path: name, look, a PIN typed twice, two banks, the assistant left for later", async () => {
    const app = await openApp(tempDir(), { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      const next = (name = "Continuar") => page.getByRole("button", { name, exact: true }).click();
      await page.getByPlaceholder("Seu nome").fill("  Bruna Lima ");
      await next();
      await page.getByRole("radio", { name: /Escuro/ }).click();
      await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
      await page.getByRole("radio", { name: /Grafite e ouro/ }).click();
      await next();
      const type = async (pin: string) => {
        for (const d of pin) await page.locator(".keypad").getByRole("button", { name: d, exact: true }).click();
      };
      await type("1234");
      await page.getByRole("heading", { name: "Repita o PIN" }).waitFor();
      await type("1243");
      await page.getByText("Os PINs não batem. Tente de novo.").waitFor();
      await type("1234");
      await type("1234");
      await page.getByText("PIN criado").waitFor();
      await next();
      await page.getByRole("button", { name: /Nubank/ }).click();
      await page.getByPlaceholder("Buscar banco").fill("itau");
      await page.getByRole("button", { name: /Itaú/ }).click();
      await page.getByText("2 marcados").waitFor();
      await next();
      await page.getByRole("radio", { name: /Deixar para depois/ }).click();
      await next("Continuar sem a Dalvi");
      await page.getByRole("heading", { name: "Tudo pronto" }).waitFor();
      await page.getByRole("button", { name: "Abrir o Lorva" }).click();
      await page.getByRole("button", { name: "Li e aceito" }).waitFor();
      const doc = await app.call<Doc>("getDocument");
      assert.equal(doc.profile.name, "Bruna Lima");
      assert.equal(doc.settings.pinLength, 4);
      assert.ok(doc.settings.pinHash);
      assert.equal(doc.settings.theme, "dark");
      assert.equal(doc.settings.palette, "grafite");
      assert.equal(doc.settings.dalvi?.enabled, false);
      assert.deepEqual(
        doc.institutions.map((i) => [i.name, i.brand, i.kind]).sort(),
        [["Itaú", "itau", "bank"], ["Nubank", "nubank", "bank"]],
      );
    } finally {
      await app.close();
    }
  });
});

describe("restoring from another device", () => {
  // The example household as the other device exported it, its profile completed.
  const exported = (): Record<string, any> => {
    const source = tempDir();
    try {
      loadExample(source);
      return lorvaCall(source, "getDocument");
    } finally {
      removeDir(source);
    }
  };
  const chooseFile = async (page: Page, name: string, text: string) => {
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "Escolher arquivo" }).press("Enter");
    await (await chooser).setFiles({ name, mimeType: "application/json", buffer: Buffer.from(text) });
  };
  const openChooser = async (page: Page) => {
    await page.getByRole("button", { name: "Já uso em outro aparelho" }).press("Enter");
    await page.getByText("Traga seus dados da cópia de segurança.").waitFor();
  };

  test("a plain backup file, chosen with the keyboard, opens the home page with its data", async () => {
    const text = JSON.stringify(exported(), null, 2);
    const app = await openApp(tempDir(), { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      await openChooser(page);
      await page.getByRole("button", { name: /Arquivo de cópia/ }).press("Enter");
      assert.deepEqual(await seriousViolations(page), []);
      await chooseFile(page, "lorva-backup-2026-03-09.json", text);
      await page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
      assert.match(await page.locator(".band-line").first().innerText(), /^9 contas em aberto até 31\/03\./);
      assert.match(await page.locator(".greeting").first().innerText(), /Ana/);
    } finally {
      await app.close();
    }
  });

  test("a file that is not a backup says so and changes nothing", async () => {
    const app = await openApp(tempDir(), { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      const before = await app.call("getDocument");
      await openChooser(page);
      await page.getByRole("button", { name: /Arquivo de cópia/ }).click();
      await chooseFile(page, "notas.json", JSON.stringify({ notas: ["mercado"] }));
      await page.getByRole("alert").filter({ hasText: "Esse arquivo não parece ser um backup do Lorva." }).waitFor();
      assert.deepEqual(await app.call("getDocument"), before);
      await page.getByRole("button", { name: "Voltar" }).click();
      await page.getByRole("heading", { name: "Bem-vindo ao Lorva" }).waitFor();
    } finally {
      await app.close();
    }
  });

  test("a sealed file asks its password, then whether to replace this device's data; an unfinished profile restarts the wizard with its name", async () => {
    const doc = exported();
    doc.profile = { name: "Carla Dias" };
    const dir = tempDir();
    lorvaCall(dir, "upsert", { collection: "debts", record: { id: "d", name: "Empréstimo" } });
    const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      const envelope = await app.call("encryptText", { text: JSON.stringify({ format: "lorva-sync", v: 2, data: doc, secrets: {} }), password: "senha-do-backup" });
      await openChooser(page);
      await page.getByRole("button", { name: /Arquivo de cópia/ }).click();
      await chooseFile(page, "lorva-backup-2026-03-09.enc.json", JSON.stringify(envelope, null, 1));
      const open = page.getByRole("button", { name: "Abrir backup" });
      await page.getByLabel("Senha do backup").fill("curta");
      assert.equal(await open.isDisabled(), true);
      await page.getByLabel("Senha do backup").fill("outra-senha");
      await open.click();
      await page.getByRole("alert").filter({ hasText: "Senha incorreta ou arquivo corrompido." }).waitFor();
      await page.getByLabel("Senha do backup").fill("senha-do-backup");
      await page.keyboard.press("Enter");
      const confirm = page.getByRole("alertdialog", { name: "Substituir os dados deste aparelho?" });
      await confirm.getByText("Os dados atuais deste aparelho serão trocados pelos do arquivo.").waitFor();
      assert.equal((await app.call<{ debts: unknown[] }>("getDocument")).debts.length, 1, "nothing replaced before the yes");
      await confirm.getByRole("button", { name: "Substituir" }).click();
      await page.getByRole("heading", { name: "Bem-vindo ao Lorva" }).waitFor();
      assert.equal(await page.getByPlaceholder("Seu nome").inputValue(), "Carla Dias");
      const ids = (d: Record<string, { id: string }[]>) => ["debts", "bills"].map((c) => d[c].map((r) => r.id));
      assert.deepEqual(ids(await app.call("getDocument")), ids(doc));
    } finally {
      await app.close();
    }
  });
});

describe("PIN lock", () => {
  test("three wrong PINs make it wait and refuse digits; nothing of the data renders behind it", async () => {
    const dir = tempDir();
    const pin = lorvaCall(dir, "hashPin", { pin: "2468" });
    loadExample(dir, { pinHash: pin.hash, pinSalt: pin.salt, pinLength: 4 });
    // The engine locks when it loads data with a PIN.
    const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      const lock = page.getByRole("dialog", { name: "Lorva bloqueado" });
      await lock.waitFor();
      assert.equal(await page.locator("main, section.page").count(), 0);
      assert.deepEqual(await seriousViolations(page), []);
      for (const status of ["PIN incorreto. Tente de novo.", "PIN incorreto. Tente de novo.", "Muitas tentativas. Aguarde 30s."]) {
        const checked = page.waitForResponse((r) => r.url().endsWith("/api/call/checkPin"));
        await page.keyboard.type("1111");
        await checked;
        await page.waitForFunction((s) => document.querySelector(".lock-status")?.textContent === s, status);
      }
      assert.equal(await page.locator(".keypad button:disabled").count(), 10);
      // The engine's clock stands still in this test, so the wait never runs out: forget the failures,
      // and the right PIN opens the app.
      await app.call("clearPinFailures");
      await page.reload();
      await lock.waitFor();
      await page.keyboard.type("2468");
      await page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
      assert.equal(await lock.count(), 0);
    } finally {
      await app.close();
    }
  });
});
