// The PIN form of "Segurança e privacidade": create, change or remove the PIN of this device. The
// engine verifies the current PIN with the lock screen's throttling and answers the sentence to show.
import { useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { confirmDialog } from "../../ui/confirm";
import { toast } from "../../ui/toast";

interface PinAnswer {
  ok: boolean;
  message?: string;
  error?: string;
  field?: string;
}

const digits = (s: string) => s.replace(/\D/g, "").slice(0, 8);

export function PinForm({ pinSet, onClose }: { pinSet: boolean; onClose: () => void }) {
  const [current, setCurrent] = useState("");
  const [pin, setPin] = useState("");
  const [confirm, setConfirm] = useState("");
  const [error, setError] = useState<{ text: string; field: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const early = confirm.length >= pin.length && pin !== "" && confirm !== pin ? "Os PINs não conferem." : null;

  const finish = (answer: PinAnswer) => {
    if (!answer.ok) return setError({ text: answer.error ?? "", field: answer.field ?? "current" });
    toast(answer.message ?? "", "success");
    onClose();
  };
  const act = async (run: () => Promise<PinAnswer | null>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await run();
      if (answer) finish(answer);
    } catch (e) {
      const field = (e as { field?: string }).field ?? "pin";
      setError({ text: e instanceof Error ? e.message : String(e), field });
    } finally {
      setBusy(false);
    }
  };
  const savePin = () => act(() => call<PinAnswer>("savePin", { current, pin, confirm }));
  const removePin = () =>
    act(async () => {
      const yes = await confirmDialog("Remover o PIN de acesso?", { text: "Qualquer pessoa com o aparelho desbloqueado verá seus dados.", confirmLabel: "Remover", danger: true });
      return yes ? call<PinAnswer>("removePin", { current }) : null;
    });

  const shownFor = (field: string) => (error?.field === field ? error.text : field === "confirm" ? early : null);
  const input = (id: string, label: string, value: string, set: (v: string) => void, field: string) => (
    <label class="field">
      <span>{label}</span>
      <input
        id={id}
        type="password"
        inputMode="numeric"
        autoComplete="off"
        value={value}
        maxLength={8}
        aria-invalid={Boolean(shownFor(field))}
        aria-describedby={id + "-error"}
        onInput={(e) => set(digits(e.currentTarget.value))}
      />
      <span id={id + "-error"} class="tone-bad small" role="alert">
        {shownFor(field) ?? ""}
      </span>
    </label>
  );

  return (
    <form
      class="pin-form"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        void savePin();
      }}
    >
      <p class="muted small">De 4 a 8 dígitos. Vale só neste aparelho.</p>
      {pinSet && (
        <>
          {input("pin-current", "PIN atual", current, setCurrent, "current")}
          <p class="muted small">Necessário para trocar ou remover o PIN.</p>
        </>
      )}
      {input("pin-new", pinSet ? "Novo PIN" : "PIN", pin, setPin, "pin")}
      {input("pin-confirm", pinSet ? "Confirme o novo PIN" : "Confirme o PIN", confirm, setConfirm, "confirm")}
      <div class="button-row">
        <button class="btn primary" type="submit" disabled={busy}>
          {pinSet ? "Trocar PIN" : "Ativar PIN"}
        </button>
        {pinSet && (
          <button class="btn danger" type="button" disabled={busy} onClick={() => void removePin()}>
            Remover PIN
          </button>
        )}
        <button class="btn ghost" type="button" onClick={onClose}>
          Cancelar
        </button>
      </div>
    </form>
  );
}
