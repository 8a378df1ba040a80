// Focus for modal layers: the focusable elements of a panel, Tab cycling inside it, and the rest of the
// page made inert while a required layer is up.
const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focusables(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.offsetParent !== null || el === document.activeElement);
}

/** Keeps Tab and Shift+Tab inside `panel`. Call from the panel's keydown handler. */
export function trapTab(e: KeyboardEvent, panel: HTMLElement): void {
  if (e.key !== "Tab") return;
  const items = focusables(panel);
  if (items.length === 0) {
    e.preventDefault();
    panel.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement as HTMLElement | null;
  if (e.shiftKey && (active === first || !panel.contains(active))) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (active === last || !panel.contains(active))) {
    e.preventDefault();
    first.focus();
  }
}

/** Makes every child of body inert except the one holding `layer`; returns the undo. */
export function inertOutside(layer: HTMLElement): () => void {
  let keep: HTMLElement | null = layer;
  while (keep && keep.parentElement !== document.body) keep = keep.parentElement;
  const marked: HTMLElement[] = [];
  for (const child of [...document.body.children] as HTMLElement[]) {
    if (child === keep || child.inert || child.id === "boot") continue;
    child.inert = true;
    marked.push(child);
  }
  return () => marked.forEach((el) => (el.inert = false));
}

/** What had focus, to give it back when a layer closes (when it still exists and focus was not moved). */
export function rememberFocus(): () => void {
  const before = document.activeElement as HTMLElement | null;
  return () => {
    const now = document.activeElement;
    if (before && before.isConnected && (!now || now === document.body)) before.focus();
  };
}
