// "Entrar": e-mail and password. The key is derived from the password inside the engine, off the
// interface thread; meanwhile the screen says why it takes a few seconds.
import { call } from "../../bridge/bridge";
import { useState } from "preact/hooks";
import { looksLikeEmail } from "./account_model";
import { ErrorLine, Field, Screen, useAction } from "./form_parts";

export const DERIVING =
  "A chave é gerada aqui a partir da sua senha. Leva alguns segundos de propósito, para dificultar quem tenta adivinhar.";

export function SignIn({ onDone, onSignUp, onForgot, onLocal }: { onDone: (accountStorage: boolean) => void; onSignUp: () => void; onForgot: () => void; onLocal?: () => void }) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const { busy, error, run } = useAction();
  const ready = looksLikeEmail(email) && password !== "";
  const submit = () =>
    run(async () => {
      const answer = await call<{ accountStorage: boolean }>("accountLogIn", { email, password, userAgent: navigator.userAgent });
      onDone(answer.accountStorage);
    });
  return (
    <Screen
      title="Entrar"
      lead={
        <>
          A conta guarda a cópia criptografada dos seus dados e mantém seus aparelhos iguais. As contas de dinheiro continuam sendo feitas no aparelho.
        </>
      }
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (ready) void submit();
        }}
      >
        <Field label="E-mail" value={email} onInput={setEmail} type="email" inputMode="email" autoComplete="username" />
        <Field label="Senha" value={password} onInput={setPassword} type="password" autoComplete="current-password" />
        <button type="button" class="link-btn" onClick={onForgot}>
          Esqueci a senha
        </button>
        {busy && (
          <p class="muted small" role="status">
            {DERIVING}
          </p>
        )}
        <ErrorLine error={error} />
        <button class="btn primary wide" type="submit" disabled={!ready || busy}>
          {busy ? "Entrando…" : "Entrar"}
        </button>
      </form>
      <p class="muted small">Entrar com Google ou Microsoft chega em breve.</p>
      <p class="account-switch">
        Ainda não tem conta?{" "}
        <button class="link-btn" onClick={onSignUp}>
          Criar conta
        </button>
      </p>
      {onLocal && (
        <button class="btn ghost" onClick={onLocal}>
          Usar sem conta, só neste aparelho
        </button>
      )}
    </Screen>
  );
}
