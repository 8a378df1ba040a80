// Typing to jump in a list: keys typed within 500 ms of each other form a prefix matched against the
// options' folded labels, searching from the current option on; repeating one letter cycles through the
// options that start with it. Times come from the key events (a monotonic clock), never from timers.
export const TYPE_AHEAD_MS = 500;

export interface TypeAhead {
  typed: string;
  at: number;
}

export const fold = (s: string): string => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();

/** Whether `key` (KeyboardEvent.key) is a character that joins the typed prefix. */
export function isTypeAheadKey(e: { key: string; ctrlKey: boolean; altKey: boolean; metaKey: boolean }): boolean {
  return e.key.length === 1 && e.key !== " " && !e.ctrlKey && !e.altKey && !e.metaKey;
}

/**
 * The next state after `key` typed at `time` (ms), and the index of the option to move to (or −1 when
 * none matches). `labels` are the options in order; `enabled[i]` says whether option i can be chosen;
 * `current` is the active option (−1 for none).
 */
export function typeAhead(state: TypeAhead | null, key: string, time: number, labels: readonly string[], enabled: readonly boolean[], current: number): { state: TypeAhead; index: number } {
  const fresh = !state || time - state.at > TYPE_AHEAD_MS || time < state.at;
  const typed = (fresh ? "" : state.typed) + fold(key);
  const next = { typed, at: time };
  // One letter, or the same letter again and again: the next option starting with it.
  const oneLetter = [...typed].every((c) => c === typed[0]);
  const prefix = oneLetter ? typed[0] : typed;
  const from = oneLetter ? current + 1 : Math.max(current, 0);
  const n = labels.length;
  for (let k = 0; k < n; k++) {
    const i = (((from + k) % n) + n) % n;
    if (enabled[i] && fold(labels[i]).startsWith(prefix)) return { state: next, index: i };
  }
  return { state: next, index: -1 };
}
