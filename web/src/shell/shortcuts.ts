// Keyboard shortcuts of the frame. None acts while typing in a field, inside a dialog, while locked, or
// with a modifier other than the one it names; a held key does not repeat.
export interface ShortcutActions {
  search: () => void;
  toggleSidebar: () => void;
  newEntry: () => void;
}

const typing = (el: Element | null) =>
  !!el && (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement || (el as HTMLElement).isContentEditable);

/** Which action a key press asks for, or none. */
export function shortcutFor(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey" | "repeat">, context: { typing: boolean; dialog: boolean; locked: boolean }): keyof ShortcutActions | null {
  if (e.repeat || context.typing || context.dialog || context.locked) return null;
  const mod = e.ctrlKey || e.metaKey;
  const key = e.key.toLowerCase();
  if (mod && !e.altKey && key === "k") return "search";
  if (mod && !e.altKey && !e.shiftKey && key === "b") return "toggleSidebar";
  if (!mod && !e.altKey && key === "n") return "newEntry";
  return null;
}

export function listenShortcuts(actions: ShortcutActions, context: () => { dialog: boolean; locked: boolean }): () => void {
  const onKey = (e: KeyboardEvent) => {
    const which = shortcutFor(e, { typing: typing(document.activeElement), ...context() });
    if (!which) return;
    e.preventDefault();
    actions[which]();
  };
  window.addEventListener("keydown", onKey);
  return () => window.removeEventListener("keydown", onKey);
}
