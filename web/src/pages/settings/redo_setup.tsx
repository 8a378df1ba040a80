// "Refazer a configuração inicial": the card unfolds, asks the current PIN when there is one, and opens
// the onboarding's steps in a dialog. Closing it without finishing puts the look back as it was.
import { useRef, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { toast } from "../../ui/toast";
import { Onboarding } from "../../shell/onboarding";
import type { SettingsView } from "./settings_view";

export function RedoSetupCard({ view }: { view: SettingsView }) {
  const [open, setOpen] = useState(false);
  const [pin, setPin] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [wizard, setWizard] = useState<string | null>(null); // the verified PIN while the wizard is open
  const pinSet = view.security.pinSet;
  const look = view.look;
  // The look when the wizard opened: its steps apply theirs at once, and closing without finishing undoes them.
  const lookBefore = useRef(look);

  const start = async () => {
    const answer = await call<{ ok: boolean; error?: string }>("checkRedoPin", { current: pin }).catch((e: Error) => ({ ok: false, error: e.message }));
    if (!answer.ok) return setError(answer.error ?? "PIN incorreto.");
    setError(null);
    lookBefore.current = look;
    setWizard(pin);
  };
  const closeWizard = (finished: boolean) => {
    const { theme, palette, customColor } = lookBefore.current;
    if (!finished) void call("setSettings", { patch: { theme, palette, customColor: customColor || null }, silent: true }).catch(() => {});
    setWizard(null);
    setOpen(false);
    setPin("");
  };

  return (
    <div class="card redo-card">
      <button type="button" class="redo-toggle" aria-expanded={open} aria-controls="redo-setup-body" onClick={() => (setOpen(!open), setError(null))}>
        <span class="row-name">Refazer a configuração inicial</span>
        <span class="row-sub">Modo, PIN e bancos. Seus dados continuam.</span>
      </button>
      {open && (
        <div id="redo-setup-body" class="redo-body">
          <p class="small">Seus dados continuam; só nome, aparência, bancos e PIN podem mudar. Bancos novos são acrescentados, nenhum é apagado.</p>
          {pinSet && (
            <label class="field">
              <span>PIN atual</span>
              <input
                type="password"
                inputMode="numeric"
                autoComplete="off"
                maxLength={8}
                value={pin}
                aria-invalid={Boolean(error)}
                aria-describedby="redo-pin-error"
                onInput={(e) => setPin(e.currentTarget.value.replace(/\D/g, ""))}
                onKeyDown={(e) => e.key === "Enter" && void start()}
              />
              <span id="redo-pin-error" class="tone-bad small" role="alert">
                {error ?? ""}
              </span>
            </label>
          )}
          <div class="actions">
            <button type="button" class="btn ghost" onClick={() => (setOpen(false), setPin(""), setError(null))}>
              Cancelar
            </button>
            <button type="button" class="btn primary" onClick={() => void start()}>
              Refazer agora
            </button>
          </div>
        </div>
      )}
      <Dialog
        open={wizard !== null}
        title="Refazer a configuração inicial"
        wide
        onClose={() => closeWizard(false)}
        footer={
          <button type="button" class="btn ghost" onClick={() => closeWizard(false)}>
            Fechar sem mudar
          </button>
        }
      >
        <Onboarding
          redo={{
            name: view.profile.name,
            mode: look.theme,
            palette: look.palette,
            dalvi: view.dalvi.enabled,
            current: wizard ?? "",
            onDone: (message) => {
              closeWizard(true);
              toast(message);
            },
            onRestore: () => closeWizard(true),
          }}
        />
      </Dialog>
    </div>
  );
}
