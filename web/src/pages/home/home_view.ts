// The home page's view model (view.home), as the engine sends it, and the two device-local choices.
import type { Segment } from "../../ui/money";
import type { MarkData } from "../../ui/mark";
import type { PayableView } from "../../ui/payable";

export type FigureKey = "falta" | "sobra" | "saldo";
export type BandStyle = "classico" | "destaque" | "avisos" | "tres";

export interface Figure {
  label: string;
  short: string;
  value: number | null;
  line: string | Segment[];
  href: string;
  empty?: { text: string; action: string; href: string };
}

export interface BarSegment {
  name: string;
  value: number;
  share: number;
  pct: number;
  colour: string;
}

export interface HomeView {
  month: string;
  monthName: string;
  current: boolean;
  greeting: string;
  firstName: string;
  lastDay: string;
  spentRange: string;
  summary: { spent: number; paid: number; pending: number; income: number };
  figures: Record<FigureKey, Figure>;
  /** This device's choices on the settings page: the band's style and its headline figure. */
  band: { style: BandStyle; figure: FigureKey };
  open: PayableView[];
  openAll: number;
  openTotal: number;
  openCount: number;
  openLine: string;
  autoCount: number;
  autoTotal: number;
  overdue: PayableView[];
  share: number;
  cards: { count: number; total: number; line: string };
  debts: { total: number; line: string };
  debtReminder: { text: Segment[]; mark: MarkData } | null;
  parts: number;
  barSmall: BarSegment[];
  barSmallLabel: string;
  barWide: BarSegment[];
  barWideLabel: string;
  accounts: { count: number; cash: number | null; line: string };
  goals: { name: string; deadline: string | null; saved: number; target: number; share: number }[];
  startHere: boolean;
}
