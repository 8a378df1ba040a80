// "Criar uma senha nova" with the recovery code: the engine opens the data key with the code before it
// asks the service to take the new password.
import { useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { toast } from "../../ui/toast";
import { looksLikeCode, looksLikeEmail, MIN_ACCOUNT_PASSWORD } from "./account_model";
import { ErrorLine, Field, Screen, useAction } from "./form_parts";
import { DERIVING } from "./sign_in";

export function Recover({ onDone, onBack }: { onDone: (accountStorage: boolean) => void; onBack: () => void }) {
  const [email, setEmail] = useState("");
  const [code, setCode] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const { busy, error, run } = useAction();
  const long = [...password].length >= MIN_ACCOUNT_PASSWORD;
  const ready = looksLikeEmail(email) && looksLikeCode(code) && long && confirm === password;
  const mismatch = confirm !== "" && confirm.length >= password.length && confirm !== password;
  const submit = () =>
    run(async () => {
      await call("accountRecover", { email, code, password, userAgent: navigator.userAgent });
      toast("Senha trocada.");
      const view = await call<{ storage: string }>("view.account");
      onDone(view.storage === "lorva");
    });
  return (
    <Screen title="Criar uma senha nova" lead="Use o código de recuperação que você guardou ao criar a conta." onBack={busy ? undefined : onBack}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (ready) void submit();
        }}
      >
        <Field label="E-mail" value={email} onInput={setEmail} type="email" inputMode="email" autoComplete="username" />
        <Field label="Código de recuperação" value={code} onInput={setCode} hint="24 letras e números, com ou sem traços" />
        <Field label="Senha nova" value={password} onInput={setPassword} type="password" autoComplete="new-password" hint="12 caracteres ou mais" error={password && !long ? "Use 12 caracteres ou mais." : null} />
        <Field label="Confirmar senha nova" value={confirm} onInput={setConfirm} type="password" autoComplete="new-password" error={mismatch ? "As senhas não conferem." : null} />
        <details class="account-fold">
          <summary>Perdi o código também</summary>
          <p class="small">A cópia na nuvem não pode ser aberta sem ele. Os dados deste aparelho continuam aqui: dá para criar uma conta nova e levar uma cópia nova a partir deles.</p>
        </details>
        {busy && (
          <p class="muted small" role="status">
            {DERIVING}
          </p>
        )}
        <ErrorLine error={error} />
        <button class="btn primary wide" type="submit" disabled={!ready || busy}>
          {busy ? "Conferindo…" : "Continuar"}
        </button>
      </form>
    </Screen>
  );
}
