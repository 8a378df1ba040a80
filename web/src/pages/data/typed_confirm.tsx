// The confirmation of a wholesale replacement (example data, erasing everything): the risk in words, a
// way to keep a sealed copy first, and the word to type; the danger button waits for the word.
import { useState } from "preact/hooks";
import { Dialog } from "../../ui/dialog";

export interface TypedConfirmText {
  title: string;
  text: string;
  word: string;
  button: string;
}

export function TypedConfirm({ what, onCancel, onConfirm, onExport }: { what: TypedConfirmText; onCancel: () => void; onConfirm: (typed: string) => Promise<string | null>; onExport: () => void }) {
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const matches = typed.trim().toUpperCase() === what.word;
  const confirm = async () => {
    if (!matches || busy) return;
    setBusy(true);
    const failure = await onConfirm(typed);
    setBusy(false);
    if (failure) setError(failure);
  };
  return (
    <Dialog
      open
      title={what.title}
      onClose={onCancel}
      onSubmit={() => void confirm()}
      footer={
        <>
          <button class="btn" type="button" onClick={onCancel}>
            Cancelar
          </button>
          <button class="btn danger" type="button" disabled={!matches || busy} onClick={() => void confirm()}>
            {what.button}
          </button>
        </>
      }
    >
      <p>{what.text}</p>
      <div class="note-box">
        <strong>Guarde uma cópia antes</strong>
        <p class="small">Com o backup criptografado dá para voltar atrás mesmo depois que o "Desfazer" sumir.</p>
        <button class="btn small" type="button" onClick={onExport}>
          Exportar backup criptografado
        </button>
      </div>
      <label class="field">
        <span>Para confirmar, digite {what.word}</span>
        <input value={typed} autoComplete="off" spellcheck={false} autoCapitalize="characters" onInput={(e) => setTyped(e.currentTarget.value)} />
      </label>
      {error && (
        <p class="tone-bad small" role="alert">
          {error}
        </p>
      )}
    </Dialog>
  );
}
