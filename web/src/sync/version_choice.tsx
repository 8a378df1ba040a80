// "Escolha qual versão manter": both this device and the cloud changed since the last synchronisation.
// The engine keeps the chosen version (keepVersion) and says what it did.
import { useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { Dialog } from "../ui/dialog";
import type { SyncAnswer } from "./sync_answers";

export function VersionChoice({ choice, onDone }: { choice: NonNullable<SyncAnswer["choice"]>; onDone: (message: string | null) => void }) {
  const [busy, setBusy] = useState<"remote" | "local" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const keep = async (which: "remote" | "local") => {
    setBusy(which);
    setError(null);
    try {
      const answer = await call<{ message: string }>("keepVersion", { which });
      onDone(answer.message);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setBusy(null);
    }
  };
  return (
    <Dialog
      open
      title={choice.title}
      onClose={() => !busy && onDone(null)}
      footer={
        <>
          <button class="btn" disabled={busy !== null} onClick={() => onDone(null)}>
            Cancelar
          </button>
          <button class="btn" disabled={busy !== null} onClick={() => void keep("remote")}>
            {busy === "remote" ? "Baixando…" : "Usar a da nuvem"}
          </button>
          <button class="btn primary" disabled={busy !== null} onClick={() => void keep("local")}>
            {busy === "local" ? "Enviando…" : "Usar a deste aparelho"}
          </button>
        </>
      }
    >
      <p>{choice.text}</p>
      <p class="muted small">{choice.dates}</p>
      {error && (
        <p class="tone-bad" role="alert">
          {error}
        </p>
      )}
    </Dialog>
  );
}
