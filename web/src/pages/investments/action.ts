// Runs a page action that answers {toast, undo}: shows its toast (amounts through the privacy-aware
// formatter) with "Desfazer" when it can be undone. Errors come back to the caller (forms show them).
import { call } from "../../bridge/bridge";
import { releaseUndo } from "../../ui/payable";
import { toast, toastUndo, type Tone } from "../../ui/toast";
import type { MoneyFormat, Segment } from "../../ui/money";

export interface ActionAnswer {
  id?: string;
  toast?: { text: string; parts?: Segment[]; tone: Tone };
  undo?: string;
}

export function sentence(parts: Segment[] | null | undefined, money: (x: number) => string): string {
  return (parts ?? []).map((p) => ("m" in p ? money(p.m) : p.t)).join("");
}

export async function runAction(op: string, args: Record<string, unknown>, money: MoneyFormat): Promise<ActionAnswer> {
  const answer = await call<ActionAnswer>(op, args);
  const t = answer.toast;
  if (t) {
    const text = t.parts ? sentence(t.parts, money) : t.text;
    const token = answer.undo;
    if (token) toastUndo(text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), t.tone, () => releaseUndo(token));
    else toast(text, t.tone);
  }
  return answer;
}

/** The message of a failed call, and the form field it names. */
export function failure(e: unknown): { message: string; field?: string } {
  const err = e as { message?: string; field?: string };
  return { message: err?.message ?? String(e), field: err?.field };
}
