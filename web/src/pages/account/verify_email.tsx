// "Confirme seu e-mail": the six digits sent by the service, and asking for another code.
import { useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { toast } from "../../ui/toast";
import { ErrorLine, Field, Screen, useAction } from "./form_parts";

export function VerifyEmail({ step, email, onDone, onLater }: { step?: string; email: string; onDone: () => void; onLater: () => void }) {
  const [code, setCode] = useState("");
  const confirm = useAction();
  const resend = useAction();
  const ready = /^\d{6}$/.test(code);
  return (
    <Screen step={step} title="Confirme seu e-mail" lead={`Mandamos um código de 6 números para ${email}. Ele vale por 15 minutos.`}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (ready)
            void confirm.run(async () => {
              await call("accountConfirmEmail", { code });
              toast("E-mail confirmado.");
              onDone();
            });
        }}
      >
        <Field label="Código" value={code} onInput={(v) => setCode(v.replace(/\D/g, "").slice(0, 6))} inputMode="numeric" maxLength={6} autoComplete="one-time-code" hint="Não chegou? Confira o spam ou peça outro." />
        <ErrorLine error={confirm.error ?? resend.error} />
        <button class="btn primary wide" type="submit" disabled={!ready || confirm.busy}>
          {confirm.busy ? "Conferindo…" : "Confirmar"}
        </button>
      </form>
      <div class="account-actions">
        <button
          class="btn"
          disabled={resend.busy}
          onClick={() =>
            void resend.run(async () => {
              await call("accountResendCode");
              toast("Código reenviado. Confira também o spam.");
            })
          }
        >
          {resend.busy ? "Enviando…" : "Reenviar código"}
        </button>
        <button class="btn ghost" onClick={onLater}>
          Confirmar depois
        </button>
      </div>
    </Screen>
  );
}
