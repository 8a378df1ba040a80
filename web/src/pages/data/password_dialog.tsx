// The backup password: created (with its confirmation) before a sealed export, asked before opening a
// sealed file. The checks show after the first try; the operation's own error shows inside the dialog.
import { useState } from "preact/hooks";
import { Dialog } from "../../ui/dialog";

const MIN = 8;

export function PasswordDialog({ mode, onCancel, onSubmit }: { mode: "export" | "import"; onCancel: () => void; onSubmit: (password: string) => Promise<string | null> }) {
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [tried, setTried] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const short = password.length < MIN;
  const differs = mode === "export" && confirm !== password;
  const problem = short ? "Use pelo menos 8 caracteres." : differs ? "As senhas não conferem." : null;

  const submit = async () => {
    if (busy) return;
    setTried(true);
    setError(null);
    if (problem) return;
    setBusy(true);
    const failure = await onSubmit(password);
    setBusy(false);
    if (failure) setError(failure);
  };

  const shown = error ?? (tried ? problem : null);
  return (
    <Dialog
      open
      title={mode === "export" ? "Criar senha do backup" : "Senha do backup"}
      onClose={onCancel}
      onSubmit={() => void submit()}
      footer={
        <>
          <button class="btn" type="button" onClick={onCancel}>
            Cancelar
          </button>
          <button class="btn primary" type="button" disabled={busy} onClick={() => void submit()}>
            {busy ? "Processando…" : "Continuar"}
          </button>
        </>
      }
    >
      <label class="field">
        <span>Senha (mínimo 8 caracteres)</span>
        <input
          type="password"
          value={password}
          autoComplete={mode === "export" ? "new-password" : "current-password"}
          aria-invalid={Boolean(shown) && (short || mode === "import")}
          aria-describedby="backup-password-error"
          onInput={(e) => setPassword(e.currentTarget.value)}
        />
      </label>
      {mode === "export" && (
        <label class="field">
          <span>Confirme a senha</span>
          <input type="password" value={confirm} autoComplete="new-password" aria-invalid={tried && !short && differs} aria-describedby="backup-confirm-hint backup-password-error" onInput={(e) => setConfirm(e.currentTarget.value)} />
          <span id="backup-confirm-hint" class="muted small">
            Sem essa senha não há como abrir o backup. Guarde em um gerenciador de senhas.
          </span>
        </label>
      )}
      <p id="backup-password-error" class="tone-bad small" role="alert">
        {shown ?? ""}
      </p>
    </Dialog>
  );
}
