// The shapes of the goals page's view model (see view_goals.cpp).
import type { MarkData } from "../../ui/mark";
import type { Segment } from "../../ui/money";

export interface GoalRecord {
  id?: string;
  name: string;
  target: number;
  saved: number;
  deadline?: string;
  icon: string;
  color: string;
  emergency?: boolean;
  [other: string]: unknown;
}

export interface GoalCardView {
  id: string;
  name: string;
  icon: string;
  color: string;
  reserve: boolean;
  badge: { text: string; tone: "neutral" | "alert" | "primary" };
  saved: number;
  targetLine: Segment[];
  pct: number;
  barLabel: string;
  status: { kind: "done" | "monthly" | "passed" | "open"; label?: string; value?: number; parts: Segment[] };
  canSetDeadline: boolean;
  record: GoalRecord;
}

export interface GoalsView {
  current: string;
  saved: number;
  summary: Segment[];
  duplicateNote: string | null;
  cards: GoalCardView[];
  draft: GoalRecord;
  investments: { total: number; rows: { id: string; name: string; mark: MarkData; source: string; balance: number }[] };
  reserve: { id: string | null; averageLine: Segment[]; months: number; suggested: number | null; useSuggested: boolean; draft: GoalRecord | null };
}
