// A minimal toast area: short messages at the bottom of the window, each for a few seconds.
import { useEffect, useState } from "preact/hooks";

interface Toast {
  id: number;
  text: string;
  tone: "info" | "error";
}

let next = 1;
let shown: Toast[] = [];
const listeners = new Set<(t: Toast[]) => void>();
const publish = () => listeners.forEach((l) => l(shown));

/** Shows `text` for `ms` milliseconds. */
export function toast(text: string, tone: Toast["tone"] = "info", ms = 6000): void {
  const t = { id: next++, text, tone };
  shown = [...shown, t];
  publish();
  setTimeout(() => {
    shown = shown.filter((x) => x !== t);
    publish();
  }, ms);
}

export function ToastArea() {
  const [items, setItems] = useState(shown);
  useEffect(() => {
    listeners.add(setItems);
    return () => void listeners.delete(setItems);
  }, []);
  return (
    <div class="toasts" role="status" aria-live="polite">
      {items.map((t) => (
        <div key={t.id} class={"toast toast-" + t.tone}>
          {t.text}
        </div>
      ))}
    </div>
  );
}
