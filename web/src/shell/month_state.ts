// The month being viewed, shared by the frame and the month-based pages. The engine keeps it (setMonth)
// so every front sees the same; the face keeps a copy to render without waiting.
import { useEffect, useState } from "preact/hooks";
import { call } from "../bridge/bridge";

let viewed: string | null = null;
const listeners = new Set<(m: string) => void>();

export function setViewedMonth(month: string): void {
  if (month === viewed) return;
  viewed = month;
  listeners.forEach((l) => l(month));
  void call("setMonth", { month }).catch(() => {});
}

/** Seeds the month from the engine's (at start). */
export function seedViewedMonth(month: string): void {
  if (viewed === null) {
    viewed = month;
    listeners.forEach((l) => l(month));
  }
}

export function useViewedMonth(): string | null {
  const [month, setMonth] = useState(viewed);
  useEffect(() => {
    listeners.add(setMonth);
    setMonth(viewed);
    return () => void listeners.delete(setMonth);
  }, []);
  return month;
}

export function addMonth(month: string, n: number): string {
  const [y, m] = month.split("-").map(Number);
  const total = y * 12 + (m - 1) + n;
  return `${Math.floor(total / 12)}-${String((total % 12) + 1).padStart(2, "0")}`;
}

/** Calls `fn` whenever the viewed month changes; returns the unsubscribe. */
export function onMonthChange(fn: () => void): () => void {
  const l = () => fn();
  listeners.add(l);
  return () => void listeners.delete(l);
}
