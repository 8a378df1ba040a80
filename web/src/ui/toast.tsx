// Toasts: at most four visible (a new one dismisses the oldest beyond three), 4000 ms or 7000 ms with an
// action, all timers held while the pointer, focus or a finger is on the area (each resumes with at least
// 1500 ms), a 180 ms exit, a close button, a polite live region. `onGone` runs when a toast leaves.
import { useEffect, useRef, useState } from "preact/hooks";
import { CheckCircle2, Info, AlertTriangle, X } from "lucide-preact";

export type Tone = "success" | "info" | "error";

interface Toast {
  id: number;
  text: string;
  tone: Tone;
  action?: { label: string; run: () => void };
  ms: number;
  leaving?: boolean;
  onGone?: () => void;
}

export const TOAST_MS = 4000;
export const TOAST_ACTION_MS = 7000;
export const HOLD_MIN_MS = 1500;
const EXIT_MS = 180;

let next = 1;
let shown: Toast[] = [];
const listeners = new Set<() => void>();
const publish = () => listeners.forEach((l) => l());

interface Timer {
  handle: ReturnType<typeof setTimeout> | null;
  ends: number;
  left: number;
}
const timers = new Map<number, Timer>();
let held = false;

function arm(id: number, ms: number) {
  const t: Timer = { handle: null, ends: Date.now() + ms, left: ms };
  timers.set(id, t);
  if (!held) t.handle = setTimeout(() => dismiss(id), ms);
}

/** Takes the toast away (with its exit). */
export function dismiss(id: number): void {
  const t = timers.get(id);
  if (t?.handle) clearTimeout(t.handle);
  timers.delete(id);
  const toast = shown.find((x) => x.id === id);
  if (!toast || toast.leaving) return;
  shown = shown.map((x) => (x.id === id ? { ...x, leaving: true } : x));
  publish();
  setTimeout(() => {
    shown = shown.filter((x) => x.id !== id);
    publish();
    toast.onGone?.();
  }, EXIT_MS);
}

/** Shows a toast; returns its id. */
export function toast(text: string, tone: Tone = "success", action?: Toast["action"], options: { ms?: number; onGone?: () => void } = {}): number {
  const live = shown.filter((x) => !x.leaving);
  for (const old of live.slice(0, Math.max(0, live.length - 3))) dismiss(old.id);
  const t: Toast = { id: next++, text, tone, action, ms: options.ms ?? (action ? TOAST_ACTION_MS : TOAST_MS), onGone: options.onGone };
  shown = [...shown, t];
  arm(t.id, t.ms);
  publish();
  return t.id;
}

/** A toast whose action "Desfazer" runs `undo`. */
export function toastUndo(text: string, undo: () => void, tone: Tone = "success", onGone?: () => void): number {
  return toast(text, tone, { label: "Desfazer", run: undo }, { onGone });
}

function hold(on: boolean) {
  if (held === on) return;
  held = on;
  for (const [id, t] of timers) {
    if (on) {
      if (t.handle) clearTimeout(t.handle);
      t.handle = null;
      t.left = Math.max(HOLD_MIN_MS, t.ends - Date.now());
    } else {
      t.ends = Date.now() + t.left;
      t.handle = setTimeout(() => dismiss(id), t.left);
    }
  }
}

const ICONS = { success: CheckCircle2, info: Info, error: AlertTriangle };

export function ToastArea() {
  const [, render] = useState(0);
  const area = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const l = () => render((n) => n + 1);
    listeners.add(l);
    return () => void listeners.delete(l);
  }, []);
  const release = () => {
    if (!area.current?.matches(":hover") && !area.current?.contains(document.activeElement)) hold(false);
  };
  return (
    <div
      class="toasts"
      ref={area}
      role="status"
      aria-live="polite"
      onPointerEnter={() => hold(true)}
      onPointerLeave={release}
      onFocusIn={() => hold(true)}
      onFocusOut={() => setTimeout(release, 0)}
      onTouchStart={() => hold(true)}
      onTouchEnd={() => hold(false)}
    >
      {shown.map((t) => {
        const Icon = ICONS[t.tone];
        return (
          <div key={t.id} class={`toast toast-${t.tone}${t.leaving ? " leaving" : ""}`}>
            <Icon size={18} aria-hidden="true" />
            <span class="toast-text">{t.text}</span>
            {t.action && (
              <button
                class="toast-action"
                onClick={() => {
                  t.action!.run();
                  dismiss(t.id);
                }}
              >
                {t.action.label}
              </button>
            )}
            <button class="toast-close" aria-label="Fechar" title="Fechar" onClick={() => dismiss(t.id)}>
              <X size={16} aria-hidden="true" />
            </button>
          </div>
        );
      })}
    </div>
  );
}
