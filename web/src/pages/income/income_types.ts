// The shapes of the income page's view model and of the income form's figures (see view_income.cpp).
import type { MarkData } from "../../ui/mark";
import type { Segment } from "../../ui/money";

export interface Deduction {
  id?: string;
  name: string;
  mode: "percent" | "fixed";
  value: number;
}

export interface IncomeRecord {
  id?: string;
  name: string;
  gross: number;
  institutionId?: string;
  payRule: "business" | "fixed";
  day: number;
  countSaturday?: boolean;
  deductions: Deduction[];
  start: string;
  end?: string;
  employment?: string;
  hiredAt?: string;
  thirteenthMonths?: number[];
  [other: string]: unknown;
}

export interface Line {
  tone: "warn" | "muted";
  parts: Segment[];
}

export interface MonthBox {
  title: string;
  planned: number;
  gross: number;
  deductions: number;
  dateText: string;
  current: number;
  hasOverride: boolean;
  received: boolean;
}

export interface IncomeCardView {
  id: string;
  name: string;
  active: boolean;
  thirteenth: boolean;
  mark: MarkData;
  ruleLine: string;
  account: string | null;
  editId: string | null;
  editLabel: string | null;
  gross: number;
  deductions: { name: string; pct: string | null; value: number }[];
  thirteenthNote: string | null;
  totalLabel: string;
  net: number;
  overrideNote: Line | null;
  receive: { received: boolean; label: string; aria: string } | null;
  thirteenthLine: Line | null;
  monthBox: MonthBox;
  record: IncomeRecord;
}

export interface IncomeView {
  month: string;
  subtitle: string;
  figures: { net: number; gross: number; deductions: number; share: string | null };
  cards: IncomeCardView[];
  empty: boolean;
  draft: IncomeRecord;
  employmentTypes: { value: string; label: string; thirteenth: boolean }[];
  deductionPresets: Deduction[];
  accounts: { id: string; name: string }[];
}

export interface FormFacts {
  preview: { label: string; date: string };
  captions: Segment[][];
  gross: number;
  deductions: number;
  net: number;
  inss: number;
  earnsThirteenth: boolean;
  hiredLabel: string;
  askMonths: boolean;
  payMonths: [number, number];
  thirteenthNote: string | null;
  thirteenthLine: Line | null;
  period: string;
  canEnd: boolean;
  endQuestion: string | null;
}
