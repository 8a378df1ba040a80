// The data and settings pages in Debian's Chromium against `lorva serve`: the encrypted copy turned on
// against a fake GitHub on loopback, sent, and restored on a second data folder through the onboarding;
// the PIN created and changed from the settings page by keyboard; a sealed backup exported and
// imported back; the example data loaded and undone; everything erased; the data check.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { FakeGithub } from "./fake_github";
import { closeBrowser, completeProfile, launchBrowser, loadExample, lorvaCall, openApp, removeDir, seriousViolations, tempDir } from "./support";

const github = new FakeGithub();
const configHome = tempDir();

before(async () => {
  await github.start();
  github.addRepo("ana/lorva-dados");
  github.addToken("tk-ana", ["ana/lorva-dados"]);
  // Every `lorva` this file starts reads this config (the GitHub API is the fake) and keeps its
  // secrets in a file beside the data.
  mkdirSync(join(configHome, "lorva"), { recursive: true });
  writeFileSync(join(configHome, "lorva", "config.json"), JSON.stringify({ endpoints: { github: github.base }, allowLoopbackHttp: true }));
  process.env.XDG_CONFIG_HOME = configHome;
  process.env.LORVA_SECRETS = "file";
  await launchBrowser();
});
after(async () => {
  await closeBrowser();
  await github.stop();
  removeDir(configHome);
});

const status = (page: Page, text: string) => page.getByRole("status").filter({ hasText: text }).waitFor();
const LEGAL = { legalAccepted: { version: "termos 1.0 · privacidade 1.0", at: "2026-03-01T12:00:00.000Z" } };

interface Doc {
  bills: { id: string }[];
  transactions: { id: string }[];
  institutions: { name: string; brand?: string }[];
  profile: { name?: string };
  settings: { pinHash?: string; pinLength?: number; github?: { auto?: boolean } };
}

describe("data page", () => {
  test("the GitHub copy: saved, tested, sent, and restored on another device through the onboarding", async () => {
    const dir = tempDir();
    loadExample(dir);
    const original = lorvaCall(dir, "getDocument") as Doc;
    const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      await app.go("/dados");
      assert.deepEqual(await seriousViolations(page), []);
      await page.getByLabel("Repositório (usuario/nome)").fill("ana/lorva-dados");
      await page.getByLabel("Chave de acesso do GitHub", { exact: true }).fill("tk-ana");
      await page.getByLabel("Senha do backup", { exact: true }).fill("senha-forte-1");
      await page.getByLabel("Confirme a senha", { exact: true }).fill("senha-forte-2");
      await page.getByText("As senhas não conferem.").waitFor();
      await page.getByRole("button", { name: "Salvar" }).click();
      await status(page, 'As senhas não conferem. Digite a mesma senha em "Confirme a senha".');
      assert.equal(await app.call("hasSecret", { name: "github-token" }), false, "a refused form stores nothing");
      await page.getByLabel("Confirme a senha", { exact: true }).fill("senha-forte-1");
      await page.getByRole("button", { name: "Salvar" }).click();
      await status(page, "Configuração salva.");
      await page.getByText("Chave de acesso do GitHub (salva)").waitFor();
      await page.getByRole("button", { name: "Testar conexão" }).click();
      await status(page, "Conectado a ana/lorva-dados (privado).");
      await page.getByRole("button", { name: "Sincronizar agora" }).click();
      await status(page, "Dados criptografados e enviados ao GitHub.");
      const sent = JSON.parse(github.file("ana/lorva-dados", "backup.enc.json")!.toString("utf8"));
      assert.ok(sent.data && sent.iv && sent.salt, "the cloud holds an envelope");
      assert.doesNotMatch(JSON.stringify(sent), /Aluguel/, "and nothing readable");
      await page.getByText("agora", { exact: true }).waitFor();
      await page.getByRole("button", { name: "Sincronizar agora" }).click();
      await status(page, "A nuvem já está igual a este aparelho.");
    } finally {
      await app.close();
    }

    const other = await openApp(tempDir(), { viewport: { width: 390, height: 844 } });
    try {
      const { page } = other;
      await page.getByRole("button", { name: "Já uso em outro aparelho" }).click();
      await page.getByRole("button", { name: /Cópia no GitHub/ }).click();
      await page.getByLabel("Repositório").fill("ana/lorva-dados");
      await page.getByLabel("Token do GitHub").fill("tk-ana");
      await page.getByLabel("Senha de criptografia").fill("senha-forte-1");
      await page.getByRole("button", { name: "Restaurar dados" }).click();
      await page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
      const restored = await other.call<Doc>("getDocument");
      assert.deepEqual(restored.transactions.map((t) => t.id), original.transactions.map((t) => t.id));
      assert.equal(restored.profile.name, "Ana Souza");
    } finally {
      await other.close();
    }
  });

  test("a sealed backup exported and imported back, with its password asked", async () => {
    const dir = tempDir();
    loadExample(dir);
    const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      await app.go("/dados");
      await page.getByRole("button", { name: "Exportar", exact: true }).click();
      const dialog = page.getByRole("dialog", { name: "Criar senha do backup" });
      await dialog.getByLabel("Senha (mínimo 8 caracteres)").fill("curta");
      await dialog.getByRole("button", { name: "Continuar" }).click();
      await dialog.getByRole("alert").filter({ hasText: "Use pelo menos 8 caracteres." }).waitFor();
      await dialog.getByLabel("Senha (mínimo 8 caracteres)").fill("senha-do-backup");
      await dialog.getByLabel("Confirme a senha").fill("senha-do-backup");
      const download = page.waitForEvent("download");
      await dialog.getByRole("button", { name: "Continuar" }).click();
      const file = await download;
      assert.equal(file.suggestedFilename(), "lorva-backup-2026-03-10.enc.json");
      const text = readFileSync((await file.path())!, "utf8");

      const before = await app.call<Doc>("getDocument");
      await app.call("remove", { collection: "bills", id: before.bills[0].id });
      await page.getByRole("button", { name: "Importar", exact: true }).click();
      await page.getByText("Tem certeza? Importar substitui tudo").waitFor();
      const chooser = page.waitForEvent("filechooser");
      await page.getByRole("button", { name: "Escolher arquivo e substituir" }).click();
      await (await chooser).setFiles({ name: file.suggestedFilename(), mimeType: "application/json", buffer: Buffer.from(text) });
      const ask = page.getByRole("dialog", { name: "Senha do backup" });
      await ask.getByLabel("Senha (mínimo 8 caracteres)").fill("outra-senha");
      await ask.getByRole("button", { name: "Continuar" }).click();
      await ask.getByRole("alert").filter({ hasText: "Senha incorreta ou arquivo corrompido." }).waitFor();
      await ask.getByLabel("Senha (mínimo 8 caracteres)").fill("senha-do-backup");
      await page.keyboard.press("Enter");
      const confirm = page.getByRole("alertdialog", { name: "Importar este backup?" });
      await confirm.getByText("Todos os dados atuais deste aparelho serão substituídos.").waitFor();
      assert.equal((await app.call<Doc>("getDocument")).bills.length, before.bills.length - 1, "nothing replaced before the yes");
      await confirm.getByRole("button", { name: "Importar" }).click();
      await status(page, "Backup importado com sucesso.");
      await page.getByText("Backup importado.", { exact: true }).waitFor();
      assert.deepEqual((await app.call<Doc>("getDocument")).bills.map((b) => b.id), before.bills.map((b) => b.id));
    } finally {
      await app.close();
    }
  });

  test("the example data loaded and undone; then everything erased with the typed word", async () => {
    const dir = tempDir();
    completeProfile(dir, LEGAL);
    lorvaCall(dir, "upsert", { collection: "bills", record: { id: "minha", name: "Minha conta", amount: 80 } });
    const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      await app.go("/dados");
      await page.getByText("Zona de perigo").click();
      await page.getByRole("button", { name: "Carregar exemplo" }).click();
      const dialog = page.getByRole("dialog", { name: "Carregar dados de exemplo?" });
      const load = dialog.getByRole("button", { name: "Carregar exemplo" });
      await dialog.getByLabel("Para confirmar, digite EXEMPLO").fill("EXEMPL");
      assert.equal(await load.isDisabled(), true);
      assert.deepEqual(await seriousViolations(page), []);
      await dialog.getByLabel("Para confirmar, digite EXEMPLO").fill("exemplo");
      await load.click();
      const toastText = "Dados de exemplo carregados. Sincronização automática e Open Finance automático desligados.";
      await page.getByText(toastText).waitFor();
      const example = await app.call<Doc>("getDocument");
      assert.ok(example.institutions.some((i) => i.name === "Nubank"));
      assert.equal(example.profile.name, "Ana", "this device's profile stays");
      await page.locator(".toast").filter({ hasText: toastText }).getByRole("button", { name: "Desfazer" }).click();
      await page.waitForFunction(async () => {
        const r = await fetch("api/call/getDocument", { method: "POST", body: "{}" });
        return (await r.json()).bills.length === 1;
      });
      assert.deepEqual((await app.call<Doc>("getDocument")).bills.map((b) => b.id), ["minha"]);

      await page.getByRole("button", { name: "Apagar tudo" }).click();
      const erase = page.getByRole("dialog", { name: "Apagar todos os dados deste aparelho?" });
      await erase.getByLabel("Para confirmar, digite APAGAR").fill("APAGA");
      assert.equal(await erase.getByRole("button", { name: "Apagar tudo" }).isDisabled(), true);
      await erase.getByLabel("Para confirmar, digite APAGAR").fill("apagar");
      await erase.getByRole("button", { name: "Apagar tudo" }).click();
      await page.getByText("Dados apagados.").waitFor();
      const erased = await app.call<Doc>("getDocument");
      assert.deepEqual(erased.bills, []);
      assert.equal(erased.profile.name, "Ana");
    } finally {
      await app.close();
    }
  });
});

describe("settings page", () => {
  test("the PIN created and changed by keyboard, with a wrong current PIN refused", async () => {
    const dir = tempDir();
    completeProfile(dir, LEGAL);
    const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      await app.go("/config");
      await page.getByRole("link", { name: /Segurança e privacidade/ }).press("Enter");
      await page.getByRole("switch", { name: /PIN para abrir o app/ }).waitFor();
      assert.deepEqual(await seriousViolations(page), []);
      await page.getByRole("switch", { name: /PIN para abrir o app/ }).press("Space");
      await page.getByLabel("PIN", { exact: true }).focus();
      await page.keyboard.type("1234");
      await page.keyboard.press("Tab");
      await page.keyboard.type("1234");
      await page.keyboard.press("Enter");
      await page.getByText("PIN ativado. Use o cadeado no topo para bloquear na hora.").waitFor();

      await page.getByRole("button", { name: "Trocar ou remover o PIN" }).press("Enter");
      await page.getByLabel("PIN atual").focus();
      await page.keyboard.type("9999");
      await page.getByLabel("Novo PIN", { exact: true }).focus();
      await page.keyboard.type("567890");
      await page.keyboard.press("Tab");
      await page.keyboard.type("567890");
      await page.keyboard.press("Enter");
      await page.getByRole("alert").filter({ hasText: "PIN atual incorreto." }).waitFor();
      await page.getByLabel("PIN atual").fill("1234");
      await page.getByLabel("PIN atual").press("Enter");
      await page.getByText("PIN trocado.").waitFor();
      const doc = await app.call<Doc>("getDocument");
      assert.equal(doc.settings.pinLength, 6);
      assert.equal((await app.call<{ ok: boolean }>("checkPin", { pin: "567890" })).ok, true);
    } finally {
      await app.close();
    }
  });

  test("the initial setup redone by keyboard over the data: current PIN first, banks added, Escape changes nothing", async () => {
    const dir = tempDir();
    loadExample(dir);
    lorvaCall(dir, "savePin", { pin: "1234", confirm: "1234" });
    const before = lorvaCall(dir, "getDocument") as Doc;
    const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      await app.call("checkPin", { pin: "1234" }); // opens at the lock screen
      await app.go("/config");
      await page.getByRole("button", { name: /Refazer a configuração inicial/ }).press("Enter");
      await page.getByText("Seus dados continuam; só nome, aparência, bancos e PIN podem mudar.", { exact: false }).waitFor();
      assert.deepEqual(await seriousViolations(page), []);
      await page.getByLabel("PIN atual").focus();
      await page.keyboard.type("9999");
      await page.keyboard.press("Enter");
      await page.getByRole("alert").filter({ hasText: "PIN incorreto." }).waitFor();
      await page.getByLabel("PIN atual").fill("1234");
      await page.getByRole("button", { name: "Refazer agora" }).press("Enter");
      const dialog = page.getByRole("dialog", { name: "Refazer a configuração inicial" });
      await dialog.waitFor();
      assert.deepEqual(await seriousViolations(page), []);
      // Escape leaves without a change, even after the look was tried.
      await dialog.getByRole("button", { name: "Continuar" }).press("Enter");
      await dialog.getByRole("radio", { name: "Escuro" }).press("Enter");
      await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await page.waitForFunction(() => !document.documentElement.classList.contains("dark"));

      await page.getByRole("button", { name: /Refazer a configuração inicial/ }).press("Enter");
      await page.getByLabel("PIN atual").fill("1234");
      await page.getByRole("button", { name: "Refazer agora" }).press("Enter");
      await dialog.getByLabel("Como quer ser chamado?").fill("Bia");
      await dialog.getByRole("button", { name: "Continuar" }).press("Enter");
      await dialog.getByRole("button", { name: "Continuar" }).press("Enter");
      await dialog.getByRole("button", { name: "Pular por agora" }).press("Enter");
      await dialog.getByRole("button", { name: /Itaú/ }).first().press("Enter");
      await dialog.getByRole("button", { name: "Continuar" }).press("Enter");
      await dialog.getByRole("button", { name: /Continuar/ }).press("Enter");
      await dialog.getByRole("button", { name: "Concluir" }).press("Enter");
      await page.getByText("Configuração inicial refeita. Seus dados continuam.").waitFor();
      await dialog.waitFor({ state: "detached" });
      const after = await app.call<Doc>("getDocument");
      assert.equal(after.profile.name, "Bia");
      assert.equal(after.transactions.length, before.transactions.length);
      assert.equal(after.bills.length, before.bills.length);
      assert.deepEqual(after.institutions.slice(0, before.institutions.length), before.institutions, "no bank removed");
      assert.ok(after.institutions.some((i) => i.name === "Itaú"));
      assert.equal(after.settings.pinHash, before.settings.pinHash, "the skipped PIN step keeps the PIN");
    } finally {
      await app.close();
    }
  });

  test("own colour refused when too light, its darker shade taken; home band and tab slot chosen", async () => {
    const dir = tempDir();
    loadExample(dir);
    const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      await app.go("/config/aparencia");
      await page.getByRole("radio", { name: "Marinho" }).press("End");
      await page.getByRole("radio", { name: "Sua cor" }).and(page.locator("[aria-checked=true]")).waitFor();
      await page.getByLabel("Código da cor").fill("#0F6E5");
      await page.getByLabel("Código da cor").press("Enter");
      await page.getByRole("alert").filter({ hasText: "Código incompleto. Use # e 6 letras ou números, como #0F6E5C." }).waitFor();
      await page.getByLabel("Código da cor").fill("#E0C98F");
      await page.getByLabel("Código da cor").press("Enter");
      await page.getByText("Essa cor é clara demais para o topo. O texto branco fica com contraste de 1,6 : 1, e o mínimo para ler bem é 4,5 : 1.").waitFor();
      assert.equal((await app.call<{ settings: { customColor?: string } }>("getDocument")).settings.customColor, undefined, "the refused colour is not applied");
      assert.deepEqual(await seriousViolations(page), []);
      await page.getByRole("button", { name: "Usar #8E7127" }).press("Enter");
      await page.getByText("Tons que o app gerou").waitFor();
      assert.equal((await app.call<{ settings: { customColor?: string } }>("getDocument")).settings.customColor, "#8E7127");
      await page.getByRole("heading", { name: "Cor · Sua cor" }).waitFor();
      assert.deepEqual(await seriousViolations(page), []);

      await page.getByRole("radio", { name: /^Clássico/ }).press("End");
      await page.waitForFunction(async () => {
        const r = await fetch("api/call/view.home", { method: "POST", body: "{}" });
        return (await r.json()).band.style === "tres";
      });
      await page.getByRole("radio", { name: /^Falta pagar Quanto/ }).press("ArrowRight");
      await app.go("/");
      await page.locator("section.page.home").waitFor();
      assert.equal((await app.call<{ band: { figure: string } }>("view.home")).band.figure, "sobra");
    } finally {
      await app.close();
    }
  });

  test("the phone tab bar's middle slot chosen in the settings", async () => {
    const dir = tempDir();
    loadExample(dir);
    const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      await app.go("/config/aparencia");
      await page.getByLabel("Aba do meio na barra do celular").selectOption("/metas");
      await page.getByText("A barra fica: Início, Mês, Metas, Calendário e Mais.").waitFor();
      await page.locator("nav.tabbar a[href='#/metas']").waitFor();
      assert.deepEqual(await seriousViolations(page), []);
    } finally {
      await app.close();
    }
  });

  test("profile photo reduced to a 256-pixel JPEG; the last news topic cannot be unmarked", async () => {
    const dir = tempDir();
    loadExample(dir);
    const app = await openApp(dir, { viewport: { width: 390, height: 844 } });
    try {
      const { page } = app;
      await app.go("/config/perfil");
      const png = await page.evaluate(() => {
        const canvas = document.createElement("canvas");
        canvas.width = 400;
        canvas.height = 300;
        const c = canvas.getContext("2d")!;
        c.fillStyle = "#0F6E5C";
        c.fillRect(0, 0, 400, 300);
        return canvas.toDataURL("image/png").split(",")[1];
      });
      const picker = page.getByLabel("Adicionar foto");
      await picker.setInputFiles({ name: "nota.txt", mimeType: "image/png", buffer: Buffer.from("não é imagem") });
      await page.getByText("Não deu para abrir essa imagem. Escolha outra foto.").waitFor();
      await picker.setInputFiles({ name: "eu.png", mimeType: "image/png", buffer: Buffer.from(png, "base64") });
      await page.getByText("Foto atualizada.").waitFor();
      const photo = (await app.call<{ profile: { photo?: string } }>("getDocument")).profile.photo ?? "";
      assert.match(photo, /^data:image\/jpeg;base64,\/9j\//);
      const size = await page.evaluate(async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        return [img.naturalWidth, img.naturalHeight];
      }, photo);
      assert.deepEqual(size, [256, 256], "the centred square, reduced");
      await page.getByRole("img", { name: "Sua foto" }).waitFor();
      assert.deepEqual(await seriousViolations(page), []);

      await app.go("/config/avisos");
      // Pressed one after another without waiting: each builds on the one before.
      for (const topic of ["Economia", "Política", "Mercado", "Mundo e cripto"]) await page.getByRole("switch", { name: topic, exact: true }).press("Space");
      await page.locator(".toast", { hasText: "Deixe pelo menos um tema marcado." }).waitFor({ state: "attached" });
      await page.getByRole("switch", { name: "Mundo e cripto", checked: true }).waitFor();
      assert.deepEqual((await app.call<{ settings: { newsTopics?: string[] } }>("getDocument")).settings.newsTopics, ["mundo"]);
      // The warning days and kinds the same way: five days and two kinds pressed at once all count.
      const settings = async () => (await app.call<{ settings: { alertDays: number[]; alertKinds?: Record<string, boolean> } }>("getDocument")).settings;
      const before = (await settings()).alertDays;
      const flipped = [15, 7, 3, 1, 0].filter((d) => !before.includes(d));
      for (const label of ["15 dias antes", "7 dias antes", "3 dias antes", "1 dia antes", "No dia"]) await page.getByRole("switch", { name: new RegExp(`^${label}`) }).press("Space");
      for (const label of ["Contas a vencer", "Faturas de cartão"]) await page.getByRole("switch", { name: new RegExp(`^${label}`) }).press("Space");
      const settled = (s: Awaited<ReturnType<typeof settings>>) =>
        [...s.alertDays].sort().join() === [...flipped].sort().join() && s.alertKinds?.contas === false && s.alertKinds?.faturas === false;
      // Each press is written in turn; the last write leaves the document as all of them together.
      let last = await settings();
      for (let tries = 0; tries < 500 && !settled(last); tries++) last = await settings();
      assert.ok(settled(last), `from ${JSON.stringify(before)}: ${JSON.stringify(last.alertDays)} ${JSON.stringify(last.alertKinds)}`);
      assert.deepEqual(await seriousViolations(page), []);
    } finally {
      await app.close();
    }
  });

  test("the hub, the wide layout and an old anchor; every section without serious violations", async () => {
    const dir = tempDir();
    loadExample(dir);
    const app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
    try {
      const { page } = app;
      await page.evaluate(() => (location.hash = "#/config#pin"));
      await page.waitForFunction(() => location.hash === "#/config/seguranca");
      await page.getByLabel("PIN", { exact: true }).waitFor();
      for (const section of ["perfil", "aparencia", "seguranca", "avisos", "dalvi", "dados", "aparelho"]) {
        await app.go("/config/" + section);
        assert.deepEqual(await seriousViolations(page), [], section);
      }
      await app.go("/config/aparencia");
      await page.getByRole("radio", { name: "Escuro" }).click();
      await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
      await page.getByRole("radio", { name: "Escuro" }).press("ArrowRight");
      await page.waitForFunction(() => !document.documentElement.classList.contains("dark"));
      await app.go("/conferencia");
      assert.deepEqual(await seriousViolations(page), []);
      await page.getByText("Lançamentos repetidos").waitFor();
      await page.getByText("Toda conta marcada como paga tem o pagamento ligado ou não tem candidato.").waitFor();
    } finally {
      await app.close();
    }
  });
});
