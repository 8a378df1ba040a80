// Payables on screen: the one row every list uses and the mark-paid button, whose flow (hints,
// confirmation, toast, undo) is the engine's action `togglePaidWithUndo`.
import { call } from "../bridge/bridge";
import { confirmDialog } from "./confirm";
import { toast, toastUndo, type Tone } from "./toast";
import { Mark, type MarkData } from "./mark";
import { useMoney } from "./money";

export interface PayableView {
  key: string;
  source: string;
  name: string;
  amount: number;
  dueDate: string | null;
  day: number | null;
  weekday: string | null;
  ddmm: string | null;
  paid: boolean;
  reminder: boolean;
  canMark: boolean;
  markLabel: string;
  markAria: string;
  canUnmark: boolean;
  unmarkAria: string;
  bankWatched: boolean;
  status: { kind: string; days: number | null; text: string; alert: boolean };
  subtitle: string;
  kindLabel: string;
  typeLabel: string;
  dayLabel: string;
  dueDayText: string;
  detail: string;
  href: string | null;
  mark: MarkData;
  heading?: string | null;
  dayStatus?: string;
}

interface ActionResult {
  changed: boolean;
  toast?: { text: string; tone: Tone };
  confirm?: { title: string; text: string; confirmLabel: string };
  undo?: string;
}

export function releaseUndo(token: string): void {
  void call("releaseUndo", { token }).catch(() => {});
}

/** The mark-paid flow. Resolves whether the document changed. */
export async function togglePaidWithUndo(payable: PayableView, month: string): Promise<boolean> {
  try {
    let r = await call<ActionResult>("togglePaidWithUndo", { payable: payable.key, month });
    if (r.confirm) {
      if (!(await confirmDialog(r.confirm.title, { text: r.confirm.text, confirmLabel: r.confirm.confirmLabel }))) return false;
      r = await call<ActionResult>("togglePaidWithUndo", { payable: payable.key, month, confirmed: true });
    }
    if (r.toast && !r.undo) toast(r.toast.text, r.toast.tone);
    if (r.changed && r.toast && r.undo) {
      const token = r.undo;
      toastUndo(r.toast.text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), r.toast.tone, () => releaseUndo(token));
    }
    return r.changed;
  } catch (e) {
    toast(e instanceof Error ? e.message : String(e), "error");
    return false;
  }
}

export function MarkPaidButton({ payable, month }: { payable: PayableView; month: string }) {
  if (!payable.canMark) return null;
  return (
    // The short label is drawn by CSS: what assistive technology reads is the full one, with the name.
    <button class="btn small outline mark-btn" aria-label={payable.markAria} data-label={payable.markLabel} onClick={() => void togglePaidWithUndo(payable, month)} />
  );
}

/** Undoes the person's own mark; the engine asks first when a transaction settles the payable. */
export function UnmarkButton({ payable, month }: { payable: PayableView; month: string }) {
  if (!payable.canUnmark) return null;
  return (
    <button class="btn small ghost unmark-btn" aria-label={payable.unmarkAria} onClick={() => void togglePaidWithUndo(payable, month)}>
      Desmarcar
    </button>
  );
}

interface RowProps {
  payable: PayableView;
  month: string;
  /** A small line above the name (the type label in the day lists). */
  eyebrow?: string;
  subtitle?: string;
  /** Only mark, name, subtitle and amount. */
  compact?: boolean;
  /** Without the mark-paid button (the phone's day lists). */
  noButton?: boolean;
  /** With "Desmarcar" on paid rows (the bills view's paid list). */
  unmark?: boolean;
  class?: string;
}

/** One payable row: mark, (type label,) name, subtitle, amount, status and the mark button. */
export function PayableRow({ payable, month, eyebrow, subtitle, compact, noButton, unmark, class: extra }: RowProps) {
  const money = useMoney();
  const name =
    payable.href ? (
      <a class="row-name" href={"#" + payable.href}>
        {payable.name}
      </a>
    ) : (
      <span class="row-name">{payable.name}</span>
    );
  return (
    <li class={"payable-row" + (payable.paid ? " is-paid" : "") + (extra ? " " + extra : "")} data-key={payable.key}>
      <Mark mark={payable.mark} faded={payable.paid} />
      <div class="row-main">
        {eyebrow && <span class="row-eyebrow">{eyebrow}</span>}
        {name}
        <span class="row-sub">{subtitle ?? payable.subtitle}</span>
      </div>
      <div class="row-side">
        <span class="row-amount">{money(payable.amount)}</span>
        {!compact && <span class={"row-status" + (payable.status.alert ? " alert" : "")}>{payable.dayStatus ?? payable.status.text}</span>}
      </div>
      {!compact && !noButton && <MarkPaidButton payable={payable} month={month} />}
      {unmark && <UnmarkButton payable={payable} month={month} />}
    </li>
  );
}
