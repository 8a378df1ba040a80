// The editor's working copy lives in the face, but every reshaping of it (auto-fill, type, roles, links)
// is the engine's: each change goes to "editor.update" in order, and the answer replaces the state.
import { useRef, useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import type { PayableChoice, PickerOptions } from "../ui/pickers/pickers";

export type Tx = Record<string, unknown> & { id: string; type: "expense" | "income"; description: string; amount: number; date: string };

export interface Offers {
  linkBox: { kind: "linked" | "chosen" | "suggestion"; text: string; key?: string } | null;
  candidates: PayableChoice[];
  linkSelect: boolean;
  linkSelectLabel: string;
  linkHint: string;
  noLinkLabel: string;
  incomes: { id: string; name: string }[];
  roles: { reserve: boolean; cardPayment: boolean; loan: boolean; reversal: boolean; transfer: boolean; kind: boolean };
  optionsSubtitle: string;
  optionsOpen: boolean;
}

export interface EditorState {
  working: Tx;
  initial: Tx;
  memory: Record<string, unknown>;
  isNew: boolean;
  offers: Offers;
  options: PickerOptions;
  problems: { field: string; message: string }[];
}

export type Change =
  | { action: "set"; field: string; value: unknown }
  | { action: "type"; value: "expense" | "income" }
  | { action: "role"; role: string; on: boolean }
  | { action: "refuseLink" }
  | { action: "chooseLink"; key: string }
  | { action: "chooseIncome"; incomeId: string }
  | { action: "none" };

export function openEditor(args: { id?: string; type?: string }): Promise<EditorState> {
  return call<EditorState>("editor.open", args).then((s) => ({ ...s, problems: [] }));
}

/** The state and a function that applies a change through the engine (changes run one after another). */
export function useEditorState(first: EditorState) {
  const [state, setState] = useState(first);
  const latest = useRef(first);
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const apply = (change: Change): Promise<void> => {
    const run = async () => {
      const s = latest.current;
      const next = await call<Pick<EditorState, "working" | "memory" | "offers" | "problems">>("editor.update", {
        working: s.working,
        initial: s.initial,
        memory: s.memory,
        isNew: s.isNew,
        ...change,
      });
      latest.current = { ...s, ...next };
      setState(latest.current);
    };
    const p = queue.current.then(run, run);
    queue.current = p.catch(() => {});
    return p;
  };
  /** Waits for the changes still on their way, then gives the state they made. */
  const settled = async (): Promise<EditorState> => {
    await queue.current;
    return latest.current;
  };
  return { state, apply, settled };
}

/** Whether the working copy differs from the initial one by value. */
export function isDirty(s: EditorState): boolean {
  const norm = (t: Tx) => JSON.stringify(Object.keys(t).sort().map((k) => [k, t[k]]));
  return norm(s.working) !== norm(s.initial);
}
