// The account in Debian's Chromium against `lorva serve` and a real lorva-server: the four-step sign-up
// (recovery code, e-mail code from the server's outbox, the account store chosen), a second device
// brought in through the onboarding's "Conta do Lorva", the password change with a wrong current
// password, a new recovery code, leaving, the recovery with a lower-case code, and deleting.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import { closeBrowser, launchBrowser, loadExample, openApp, seriousViolations, tempDir, type App } from "./support";
import { startAccountServer, type AccountServer } from "./account_server";

const EMAIL = "ana@exemplo.com.br";
const PASSWORD = "uma senha bem longa";
const NEW_PASSWORD = "outra senha comprida";

let server: AccountServer;
before(async () => {
  await launchBrowser();
  server = await startAccountServer();
});
after(async () => {
  await closeBrowser();
  await server.stop();
});

async function clean(page: Page, where: string) {
  assert.deepEqual(await seriousViolations(page), [], where);
}

const button = (page: Page, name: string | RegExp) => page.getByRole("button", { name, exact: typeof name === "string" });

describe("account", () => {
  let recoveryCode = "";

  test("sign-up in four steps on a device with the example data, at 390 px, dark", async () => {
    const dir = tempDir();
    loadExample(dir, { theme: "dark" });
    const app = await openApp(dir, { viewport: { width: 390, height: 844 }, colorScheme: "dark" });
    try {
      const { page } = app;
      await app.go("/conta");
      await page.getByRole("heading", { name: "Entrar" }).waitFor();
      await clean(page, "sign-in");
      await button(page, "Criar conta").click();
      await page.getByText("Passo 1 de 4").waitFor();
      await page.getByLabel("Como quer ser chamado").fill("Ana");
      await page.getByLabel("E-mail").fill(" Ana@Exemplo.com.br ");
      await page.getByLabel("Senha", { exact: true }).fill("curta");
      await page.getByLabel("Confirmar senha").fill("curta");
      await button(page, "Criar conta").click();
      await page.getByText("Use 12 caracteres ou mais.").waitFor();
      await page.getByText("Para criar a conta, aceite os termos.").waitFor();
      await clean(page, "step 1 with errors");
      await page.getByLabel("Senha", { exact: true }).fill(PASSWORD);
      await page.getByLabel("Confirmar senha").fill(PASSWORD);
      await page.getByRole("checkbox").check();
      await button(page, "Criar conta").click();

      await page.getByText("Passo 2 de 4").waitFor();
      const spoken = await page.locator(".recovery-groups .sr-only").innerText();
      recoveryCode = spoken.replace("Código de recuperação: ", "");
      assert.match(recoveryCode, /^([A-HJ-NP-Z2-9]{4}-){5}[A-HJ-NP-Z2-9]{4}$/);
      assert.equal(await button(page, "Continuar").isDisabled(), true);
      await clean(page, "step 2");
      await page.getByRole("checkbox", { name: "Guardei o código num lugar seguro" }).check();
      await button(page, "Continuar").click();

      await page.getByText("Passo 3 de 4").waitFor();
      await page.getByText(`Mandamos um código de 6 números para ${EMAIL}. Ele vale por 15 minutos.`).waitFor();
      await page.getByLabel("Código").fill("000000" === server.codeFor(EMAIL) ? "111111" : "000000");
      await button(page, "Confirmar").click();
      await page.getByText("Código errado. Confira o e-mail e tente de novo.").waitFor();
      await page.getByLabel("Código").fill(server.codeFor(EMAIL));
      await clean(page, "step 3");
      await button(page, "Confirmar").click();

      await page.getByText("Passo 4 de 4").waitFor();
      await clean(page, "step 4");
      await page.getByRole("radio", { name: /Armazenamento do Lorva/ }).click();
      await button(page, "Continuar").click();
      await page.getByText("Cópia dos dados").waitFor();
      await page.getByText("Armazenamento do Lorva", { exact: true }).waitFor();
      await page.getByText("Este aparelho", { exact: true }).waitFor();
      await page.getByText(/KB criptografados/).waitFor();
      await clean(page, "account page");
      const view = await app.call("view.account");
      assert.equal(view.signedIn, true);
      assert.equal(view.email, EMAIL);
      assert.equal(view.storage, "lorva");
    } finally {
      await app.close();
    }
  });

  let second: App;
  test("a second device comes in through the onboarding's \"Conta do Lorva\", by keyboard, at 1440 px", async () => {
    second = await openApp(tempDir(), { viewport: { width: 1440, height: 900 } });
    const { page } = second;
    await button(page, "Já uso em outro aparelho").press("Enter");
    await button(page, /Conta do Lorva/).press("Enter");
    await clean(page, "restore chooser");
    await page.getByLabel("E-mail").focus();
    await page.keyboard.type(EMAIL);
    await page.keyboard.press("Tab");
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press("Enter");
    await page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
    const view = await second.call("view.account");
    assert.equal(view.signedIn, true);
    assert.equal(view.storage, "lorva");
  });

  test("password change: a wrong current password is said so; then a new code and leaving", async () => {
    const { page } = second;
    await second.go("/conta");
    await page.locator(".account-devices li").nth(1).waitFor();
    assert.equal(await page.locator(".account-devices li").count(), 2);
    await page.getByText("Ativo agora").waitFor();
    await button(page, "Trocar senha").click();
    await page.getByLabel("Senha atual").fill("nao e a senha atual");
    await page.getByLabel("Senha nova", { exact: true }).fill(NEW_PASSWORD);
    await page.getByLabel("Confirmar senha nova").fill(NEW_PASSWORD);
    await clean(page, "password change");
    await button(page, "Trocar senha").click();
    await page.getByText("A senha atual não confere.").waitFor();
    await page.getByLabel("Senha atual").fill(PASSWORD);
    await button(page, "Trocar senha").click();
    await page.getByText("Senha trocada.").waitFor();

    await button(page, "Gerar novo código de recuperação").click();
    await page.getByLabel("Senha atual").fill(NEW_PASSWORD);
    await button(page, "Gerar código").click();
    const spoken = await page.locator(".recovery-groups .sr-only").innerText();
    assert.notEqual(spoken, `Código de recuperação: ${recoveryCode}`);
    recoveryCode = spoken.replace("Código de recuperação: ", "");
    await clean(page, "new code");
    await button(page, "Concluir").click();

    await button(page, "Sair da conta").click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Sair" }).click();
    await page.waitForFunction(() => location.hash.startsWith("#/config"));
    assert.equal((await second.call("view.account")).signedIn, false);
  });

  test("recovery with the code typed in lower case with spaces, then deleting the account", async () => {
    const { page } = second;
    try {
      await second.go("/conta");
      await button(page, "Esqueci a senha").click();
      await page.getByLabel("E-mail").fill(EMAIL);
      await page.getByLabel("Código de recuperação").fill(recoveryCode.toLowerCase().replaceAll("-", " "));
      await page.getByLabel("Senha nova", { exact: true }).fill(PASSWORD);
      await page.getByLabel("Confirmar senha nova").fill(PASSWORD);
      await clean(page, "recovery");
      await button(page, "Continuar").click();
      await page.getByText("Cópia dos dados").waitFor();
      assert.equal((await second.call("view.account")).signedIn, true);

      await button(page, "Apagar conta e cópia na nuvem").click();
      await page.getByLabel("Senha atual").fill(PASSWORD);
      await clean(page, "delete");
      await button(page, "Apagar conta").click();
      await page.getByText("Conta apagada. Os dados continuam neste aparelho.").waitFor();
      const view = await second.call("view.account");
      assert.equal(view.signedIn, false);
      assert.equal(view.storage, "local");
    } finally {
      await second.close();
    }
  });
});
