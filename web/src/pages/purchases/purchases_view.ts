// The shapes of the purchases page's view models (engine: view.purchases, view.purchase, purchaseEditor,
// purchaseFormFacts, purchaseSimulator).
import type { MarkData } from "../../ui/mark";
import type { Segment } from "../../ui/money";
import type { PickerOption } from "../../ui/pickers/pickers";

export interface PlanCard {
  id: string;
  name: string;
  mark: MarkData;
  line: string;
  value: number;
  position: string;
  where: string;
  paid: number;
  count: number;
  barLabel: string;
  total: number;
  remaining: number;
  note: string;
}

export interface FinishedRow {
  id: string;
  name: string;
  owner: string | null;
  countText: string;
  paidOff: string;
  times: Segment[];
}

export interface OwnerTab {
  owner: string;
  label: string;
  title: string;
  note: string;
  open: PlanCard[];
  finished: FinishedRow[];
}

export interface PurchasesView {
  month: string;
  monthName: string;
  total: number;
  openCount: number;
  tiles: { label: string; amount: number; hint: string }[];
  tabs: OwnerTab[];
  footNote: string;
  cards: PickerOption[];
}

export interface GridCell {
  i: number;
  number: string;
  due: string;
  value: number;
  state: "paid" | "late" | "open";
  current: boolean;
  bank: boolean;
  /** "paga", "atrasada" or "em aberto", and ", conferida pelo banco": read after the visible texts. */
  stateText: string;
}

export interface PurchaseDetail {
  id: string;
  name: string;
  amount: number;
  status: { label: string; tone: string };
  hint: string | null;
  rows: { label: string; parts: Segment[] }[];
  barText: string;
  paid: number;
  count: number;
  grid: GridCell[];
  bankNote: string | null;
  attachmentOwner: string;
  form: PurchaseForm;
}

export interface PurchaseForm {
  id?: string;
  mode: "new" | "running";
  name: string;
  method: string;
  institutionId: string;
  payer: string;
  count: number;
  firstDue: string;
  paidCount: number;
  nextDue: string;
  interest: boolean;
  installment: number;
  total: number;
  categoryId: string;
  kind: string;
  icon: string;
  color: string;
  note: string;
  catchUp: boolean;
}

export interface FormFacts {
  title: string;
  countHint: string | null;
  firstDueHint: string;
  cardFirstDue: string | null;
  runningNote: string;
  runningHint: string;
  derivedHint: string | null;
  catchUp: { count: number; label: string } | null;
  summary: { count: number; installment: number; total: number };
}

export interface EditorOpening {
  form: PurchaseForm;
  isNew: boolean;
  facts: FormFacts;
  options: { categories: PickerOption[]; cards: PickerOption[]; accounts: PickerOption[]; methods: PickerOption[]; kinds: { key: string; label: string }[] };
}

export interface SimulatorView {
  title: string;
  tone: string;
  warning: string | null;
  reasons: string[];
  summary: Segment[];
  limit: Segment[] | null;
  rows: { month: string; installment: number; after: number; before: number; tone: string }[];
  more: Segment[] | null;
  spending: { label: Segment[]; note: string } | null;
  footnote: Segment[];
  draft: PurchaseForm;
}
