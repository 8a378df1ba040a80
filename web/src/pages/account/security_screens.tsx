// The screens that ask for the current password: "Trocar senha", "Gerar novo código" (then the new
// code on screen) and "Apagar conta".
import { useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { toast } from "../../ui/toast";
import { MIN_ACCOUNT_PASSWORD } from "./account_model";
import { ErrorLine, Field, Screen, useAction } from "./form_parts";
import { RecoveryCode } from "./recovery_code";
import { DERIVING } from "./sign_in";

const Deriving = ({ busy }: { busy: boolean }) =>
  busy ? (
    <p class="muted small" role="status">
      {DERIVING}
    </p>
  ) : null;

export function ChangePassword({ onDone }: { onDone: () => void }) {
  const [current, setCurrent] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const { busy, error, run } = useAction();
  const long = [...password].length >= MIN_ACCOUNT_PASSWORD;
  const mismatch = confirm !== "" && confirm.length >= password.length && confirm !== password;
  const ready = current !== "" && long && confirm === password;
  return (
    <Screen title="Trocar senha" lead="A chave dos seus dados não muda: só passa a ser aberta pela senha nova. Os outros aparelhos continuam conectados." onBack={busy ? undefined : onDone}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (ready)
            void run(async () => {
              await call("accountChangePassword", { current, password });
              toast("Senha trocada.");
              onDone();
            });
        }}
      >
        <Field label="Senha atual" value={current} onInput={setCurrent} type="password" autoComplete="current-password" />
        <Field label="Senha nova" value={password} onInput={setPassword} type="password" autoComplete="new-password" hint="12 caracteres ou mais" error={password && !long ? "Use 12 caracteres ou mais." : null} />
        <Field label="Confirmar senha nova" value={confirm} onInput={setConfirm} type="password" autoComplete="new-password" error={mismatch ? "As senhas não conferem." : null} />
        <Deriving busy={busy} />
        <ErrorLine error={error} />
        <button class="btn primary wide" type="submit" disabled={!ready || busy}>
          {busy ? "Trocando…" : "Trocar senha"}
        </button>
      </form>
    </Screen>
  );
}

/** A screen that asks for the current password before `action`. */
function WithPassword(p: { title: string; lead: string; button: string; danger?: boolean; action: (password: string) => Promise<void>; onCancel: () => void }) {
  const [password, setPassword] = useState("");
  const { busy, error, run } = useAction();
  return (
    <Screen title={p.title} lead={p.lead}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (password) void run(() => p.action(password));
        }}
      >
        <Field label="Senha atual" value={password} onInput={setPassword} type="password" autoComplete="current-password" />
        <Deriving busy={busy} />
        <ErrorLine error={error} />
        <div class="account-actions">
          <button class={"btn " + (p.danger ? "danger" : "primary")} type="submit" disabled={!password || busy}>
            {busy ? "Conferindo…" : p.button}
          </button>
          <button class="btn ghost" type="button" onClick={p.onCancel} disabled={busy}>
            Cancelar
          </button>
        </div>
      </form>
    </Screen>
  );
}

export function NewRecoveryCode({ onDone }: { onDone: () => void }) {
  const [code, setCode] = useState<string | null>(null);
  if (code)
    return (
      <Screen title="Guarde este código" lead="Se um dia esquecer a senha, só ele abre a cópia dos seus dados. O Lorva não guarda este código e não consegue recuperá-lo.">
        <RecoveryCode code={code} />
        <p class="small">Anote num lugar fora do celular: papel, cofre de senhas ou um e-mail para você mesmo.</p>
        <button class="btn primary wide" onClick={onDone}>
          Concluir
        </button>
      </Screen>
    );
  return (
    <WithPassword
      title="Gerar novo código"
      lead="Confirme a senha. O código atual para de valer na hora."
      button="Gerar código"
      onCancel={onDone}
      action={async (password) => setCode((await call<{ code: string }>("accountNewRecoveryCode", { password })).code)}
    />
  );
}

export function DeleteAccount({ onDeleted, onCancel }: { onDeleted: () => void; onCancel: () => void }) {
  return (
    <WithPassword
      title="Apagar conta"
      lead="A conta, os aparelhos conectados e a cópia guardada no Lorva são apagados. Os dados deste aparelho continuam aqui. Não dá para desfazer."
      button="Apagar conta"
      danger
      onCancel={onCancel}
      action={async (password) => {
        await call("accountDelete", { password });
        toast("Conta apagada. Os dados continuam neste aparelho.");
        onDeleted();
      }}
    />
  );
}
