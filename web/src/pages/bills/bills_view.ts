// The shapes of the engine's `view.bills` and `view.bill`.
import type { MarkData } from "../../ui/mark";
import type { Segment } from "../../ui/money";
import type { SelectOption } from "../../ui/select";
import type { MonthValue } from "../../bills/month_value_dialog";

export interface BillRow {
  id: string;
  name: string;
  mark: MarkData;
  facts: string;
  chip: { name: string; color: string } | null;
  method: string | null;
  loyalty: { text: string; warn: boolean } | null;
  attachments: number;
  reminder: boolean;
  reminderText: string | null;
  amount: number;
  note: string | null;
  editLabel: string;
  deleteLabel: string;
}

export interface KindSummary {
  key: "fixed" | "essential" | "nonessential";
  label: string;
  short: string;
  plural: string;
  color: string;
  expected: number;
  count: number;
  option: string;
}

export interface BillsView {
  month: string;
  monthLabel: string;
  kind: KindSummary["key"];
  summaryTitle: string;
  total: number;
  kinds: KindSummary[];
  bar: { key: string; color: string; share: number }[];
  section: { title: string; subtitle: string };
  filters: { active: string[]; categories: SelectOption[]; institutions: SelectOption[]; methods: SelectOption[] };
  monthly: BillRow[];
  once: BillRow[];
  ended: BillRow[];
  endedTitle: string;
  empty: { title: string; text: string; action: string; clears: boolean } | null;
  spent: { href: string; spent: number; expected: number; text: Segment[] } | null;
}

export interface BillDetail {
  id: string;
  title: string;
  name: string;
  month: string;
  mark: MarkData;
  amount: number;
  status: { label: string; tone: "info" | "muted" | "good" | "warn" | "bad"; hint: string | null };
  rows: ({ label: string; value: string } | { label: string; money: number })[];
  history: { from: string; label: string; amount: number }[];
  payment: { key: string; paid: boolean; note: string | null; button: string } | null;
  monthValue: MonthValue | null;
  owner: string;
  attachments: number;
  deleteLabel: string;
}

export interface Filters {
  search: string;
  category: string;
  institution: string;
  method: string;
}

export const NO_FILTERS: Filters = { search: "", category: "", institution: "", method: "" };
