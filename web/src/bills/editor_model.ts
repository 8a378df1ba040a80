// What the bill editor receives from the engine: the working state it keeps, the facts the form shows
// (labels, hints, the price-change box, the history section, the mark-paid switch) and the pickers'
// choices. Every rule lives in the engine's `billEditor`; the form only edits plain fields locally.
import { call } from "../bridge/bridge";
import type { Segment } from "../ui/money";
import type { SelectOption } from "../ui/select";

export interface Bill {
  id: string;
  name: string;
  amount: number;
  recurrence: "monthly" | "once";
  start: string;
  end?: string;
  dueDay?: number;
  noDueDay?: boolean;
  times?: number;
  kind?: string;
  categoryId?: string;
  service?: string;
  method?: string;
  institutionId?: string;
  note?: string;
  loyaltyMonths?: number;
  loyaltyFrom?: string;
  overrides?: Record<string, number>;
  paid?: Record<string, string>;
  [more: string]: unknown;
}

export interface EditorState {
  bill: Bill;
  initial: Bill;
  isNew: boolean;
  amountAtOpening: number;
  amountEdited: boolean;
  changeMode: "reajuste" | "correcao";
  changeFrom: string;
  markPaid: boolean | null;
  historyFrom: string;
  chargeMonth: string;
}

export interface Period {
  from: string;
  to: string | null;
  label: string;
  amount: number;
  removeLabel: string | null;
}

export interface EditorFacts {
  title: string;
  kind: string;
  placeholder: string;
  amountLabel: string;
  amountHint: string | null;
  dayLabel: string;
  showTimes: boolean;
  timesHint?: Segment[];
  notes: string[];
  priceChange: null | { text: Segment[]; reajuste: string; correcao: string; fromMin: string; keeps?: Segment[] };
  startLabel: string;
  startHint: string | null;
  loyaltyText?: string;
  history?: {
    subtitle: string;
    periods: Period[];
    charges: { month: string; label: string; amount: number; removeLabel: string }[];
    chargeMin: string;
  };
  markPaid: null | { label: string; count: number; on: boolean };
  dirty: boolean;
}

export interface EditorOptions {
  kinds: SelectOption[];
  categories: SelectOption[];
  methods: SelectOption[];
  institutions: SelectOption[];
  services: SelectOption[];
}

export interface EditorAnswer {
  state: EditorState;
  facts: EditorFacts;
  options: EditorOptions;
}

/** How the editor opens: a stored bill, or a new one of a recurrence and kind for a month. */
export type EditorOpening = { bill: string } | { recurrence: "monthly" | "once"; kind?: string; month?: string };

export const openEditor = (opening: EditorOpening) => call<EditorAnswer>("billEditor", opening as Record<string, unknown>);

export type EditorAction =
  | { type: "recurrence" | "kind" | "service" | "start"; value: string }
  | { type: "loyalty"; on: boolean }
  | { type: "addHistory"; from: string; amount: number }
  | { type: "removePeriod"; from: string }
  | { type: "addCharge"; month: string; amount: number }
  | { type: "removeCharge"; month: string };

export const editorStep = (state: EditorState, action?: EditorAction) =>
  call<EditorAnswer>("billEditor", action ? { state, action } : { state });
