// The pieces every account screen uses: a labelled field with its hint and error, the error line, the
// busy/error state of one action, and the screen frame with its title and way back.
import type { ComponentChildren } from "preact";
import { useEffect, useId, useRef, useState } from "preact/hooks";
import { errorText } from "./account_model";

interface FieldProps {
  label: string;
  value: string;
  onInput: (v: string) => void;
  type?: string;
  hint?: string;
  error?: string | null;
  autoComplete?: string;
  inputMode?: "numeric" | "email" | "text";
  maxLength?: number;
  placeholder?: string;
}

export function Field(p: FieldProps) {
  const id = useId();
  const described = [p.hint ? id + "-hint" : "", p.error ? id + "-error" : ""].filter(Boolean).join(" ") || undefined;
  return (
    <div class="field">
      <label for={id}>{p.label}</label>
      <input
        id={id}
        type={p.type ?? "text"}
        value={p.value}
        autoComplete={p.autoComplete ?? "off"}
        inputMode={p.inputMode}
        maxLength={p.maxLength}
        placeholder={p.placeholder}
        spellcheck={false}
        aria-invalid={p.error ? true : undefined}
        aria-describedby={described}
        onInput={(e) => p.onInput(e.currentTarget.value)}
      />
      {p.hint && (
        <span id={id + "-hint"} class="muted small field-hint">
          {p.hint}
        </span>
      )}
      {p.error && (
        <span id={id + "-error"} class="tone-bad small">
          {p.error}
        </span>
      )}
    </div>
  );
}

export function ErrorLine({ error }: { error: string | null }) {
  return error ? (
    <p class="tone-bad account-error" role="alert">
      {error}
    </p>
  ) : null;
}

/** One action's state: `run` ignores presses while busy and keeps the failure's message. */
export function useAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}

/** A screen of the account flow: eyebrow, title, lead, content; "Voltar" when there is a way back. */
export function Screen({ step, title, lead, onBack, children }: { step?: string; title: string; lead?: ComponentChildren; onBack?: () => void; children: ComponentChildren }) {
  const heading = useRef<HTMLHeadingElement>(null);
  // Each screen announces itself once: focus goes to its title when it appears.
  useEffect(() => heading.current?.focus(), [title, step]);
  return (
    <div class="card account-screen">
      {step && <p class="account-step muted small">{step}</p>}
      <h2 class="account-title" tabIndex={-1} ref={heading}>
        {title}
      </h2>
      {lead && <p class="lead">{lead}</p>}
      {children}
      {onBack && (
        <button class="btn ghost account-back" onClick={onBack}>
          Voltar
        </button>
      )}
    </div>
  );
}
