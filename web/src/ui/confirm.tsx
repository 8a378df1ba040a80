// Confirmations as a queue: each caller gets its own answer, in order; a second request waits until the
// first is answered (so no caller is ever left without one). Escape and the backdrop answer no; Enter
// answers yes unless the action is dangerous or a button has focus. Focus starts on "Cancelar" for a
// dangerous action, else on the confirm button, and goes back where it was afterwards.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Layer } from "./layer";
import { inertOutside, rememberFocus, trapTab } from "./focus";

export interface ConfirmOptions {
  text?: string;
  confirmLabel?: string;
  danger?: boolean;
}

interface Request extends ConfirmOptions {
  id: number;
  title: string;
  resolve: (yes: boolean) => void;
}

let queue: Request[] = [];
let nextId = 1;
// Focus goes back to what had it when the first question of a run opened, once the last is answered.
let restoreFocus: (() => void) | null = null;
const listeners = new Set<() => void>();
const publish = () => listeners.forEach((l) => l());

export function confirmDialog(title: string, options: ConfirmOptions = {}): Promise<boolean> {
  return new Promise((resolve) => {
    if (queue.length === 0) restoreFocus = rememberFocus();
    queue = [...queue, { id: nextId++, title, ...options, resolve }];
    publish();
  });
}

/** Whether a confirmation is waiting for an answer (the back action answers it with no). */
export function confirmPending(): boolean {
  return queue.length > 0;
}

/** Answers the current confirmation. */
export function answerConfirm(yes: boolean): void {
  const [first, ...rest] = queue;
  if (!first) return;
  queue = rest;
  publish();
  if (rest.length === 0 && restoreFocus) setTimeout(restoreFocus, 0);
  first.resolve(yes);
}

export function ConfirmHost() {
  const [, render] = useState(0);
  useEffect(() => {
    const l = () => render((n) => n + 1);
    listeners.add(l);
    return () => void listeners.delete(l);
  }, []);
  const current = queue[0];
  return current ? <ConfirmDialog key={current.id} request={current} /> : null;
}

function ConfirmDialog({ request }: { request: Request }) {
  const panel = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  const ok = useRef<HTMLButtonElement>(null);
  // Before the first paint, so a key pressed the moment the question shows is answered by it.
  useLayoutEffect(() => {
    const uninert = inertOutside(panel.current!);
    (request.danger ? cancel : ok).current?.focus();
    return uninert;
  }, []);
  const onKey = (e: KeyboardEvent) => {
    e.stopPropagation();
    if (e.key === "Escape") {
      e.preventDefault();
      answerConfirm(false);
    } else if (e.key === "Enter" && !request.danger && !(document.activeElement instanceof HTMLButtonElement)) {
      e.preventDefault();
      answerConfirm(true);
    } else trapTab(e, panel.current!);
  };
  return (
    <Layer>
      <div class="overlay confirm-overlay" onPointerDown={(e) => e.target === e.currentTarget && answerConfirm(false)}>
        <div class="dialog confirm" role="alertdialog" aria-modal="true" aria-labelledby="confirm-title" aria-describedby={request.text ? "confirm-text" : undefined} ref={panel} onKeyDown={onKey} tabIndex={-1}>
          <h2 id="confirm-title">{request.title}</h2>
          {request.text && <p id="confirm-text">{request.text}</p>}
          <div class="actions end">
            <button class="btn ghost" ref={cancel} onClick={() => answerConfirm(false)}>
              Cancelar
            </button>
            <button class={"btn " + (request.danger ? "danger" : "primary")} ref={ok} onClick={() => answerConfirm(true)}>
              {request.confirmLabel ?? "Confirmar"}
            </button>
          </div>
        </div>
      </div>
    </Layer>
  );
}
