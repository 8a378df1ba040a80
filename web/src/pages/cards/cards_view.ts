// The shape of the engine's `view.cards`.
import type { MarkData } from "../../ui/mark";
import type { Segment } from "../../ui/money";

export type Tone = "neutral" | "good" | "warn" | "bad";

export interface Badge {
  parts: Segment[];
  tone: Tone;
}

export interface ShownInvoice {
  title: string;
  due: string;
  badge: Badge;
  facts: Segment[];
  amount: number;
  bad: boolean;
  composition: Segment[];
  payment: Segment[] | null;
}

export interface CardDetail {
  id: string;
  name: string;
  editLabel: string;
  invoices: ShownInvoice[];
  balance: Segment[] | null;
  noInvoice: string | null;
  items: {
    title: string;
    installments: { purchase: string; name: string; mark: MarkData; number: string; amount: number }[];
    txs: { id: string; description: string; date: string; amount: number }[];
    empty: string | null;
  } | null;
  bills: { name: string; amount: number }[];
  billsNote: string;
  bankHistory: { due: string; total: number; credit: Segment[] | null; badge: Badge | null }[];
  committed: Segment[];
  upcoming: {
    title: string;
    rows: { due: string; label: string; facts: Segment[]; gross: number; items: { text: string; amount: number }[]; adjusted: string | null; empty: string | null }[];
    empty: string | null;
  };
}

export interface CardGroup {
  key: string;
  name: string;
  mark: MarkData;
  subtitle: string;
  firstCard: string;
  informed: boolean;
  bill: number;
  left: number;
  openNote: string | null;
  limit: number;
  used: number;
  free: number;
  percent: number;
  usedLabel: Segment[];
  committed: Segment[];
  freeLine: Segment[];
  limitLine: Segment[];
  billLabel: Segment[];
  cards: CardDetail[];
}

export interface OwnPlan {
  id: string;
  name: string;
  sub: string;
  number: string;
  share: number;
  barLabel: string;
  value: number;
  total: number;
  remaining: number;
}

export interface OtherOwner {
  owner: string;
  title: string;
  note: string | null;
  plans: { id: string; initial: string; name: string; facts: string; value: number; number: string; monthLine: string | null; share: number; barLabel: string; next: string | null }[];
  paidOff: { id: string; line: Segment[]; when: string }[];
}

export interface CardsView {
  month: string;
  monthName: string;
  current: boolean;
  head: {
    invoices: { title: string; total: number; notePhone: string; noteWide: string };
    free: { title: string; total: number; notePhone: string; noteWide: string };
    installments: { title: string; total: number; note: string };
  };
  groups: CardGroup[];
  billColumn: string;
  sharedNote: Segment[] | null;
  tableNote: string;
  empty: { phone: string; wide: string } | null;
  own: { title: string; line: Segment[] | null; rows: OwnPlan[]; empty: string | null };
  others: OtherOwner[];
}
