// The window's update state: what the engine answers (the description, its kind, the last check) plus
// what lives only in this window (the release-notes dialog, consult mode, the result of a check the
// person asked for). The engine keeps the rules: the 6-hour rule, the snooze, what counts as valid.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";

export interface Manifest {
  version: string;
  minimum: string;
  url: string;
  size: number;
  reason: string;
  publishedAt: string;
  notes: { novidades: string[]; correcoes: string[] };
}

export interface EngineUpdate {
  enabled: boolean;
  current: string;
  manifest: Manifest | null;
  kind: "none" | "optional" | "mandatory";
  checking: boolean;
  checkFailed: boolean;
  banner: boolean;
  sizeText: string;
  publishedText: string;
}

export interface UpdateState {
  engine: EngineUpdate | null;
  sheet: boolean;
  consult: boolean;
  checking: boolean;
  /** The answer to "Procurar atualização", once asked in this window. */
  asked: "failed" | "latest" | null;
}

export const CHECK_EVERY_MS = 30 * 60 * 1000;

let state: UpdateState = { engine: null, sheet: false, consult: false, checking: false, asked: null };
const listeners = new Set<(s: UpdateState) => void>();

function set(patch: Partial<UpdateState>): void {
  state = { ...state, ...patch };
  for (const l of listeners) l(state);
}

export function useUpdate(): UpdateState {
  const [s, setS] = useState(state);
  useEffect(() => {
    listeners.add(setS);
    setS(state);
    return () => void listeners.delete(setS);
  }, []);
  return s;
}

/** A check; `force` skips the 6-hour rule (the settings control). Failures only mark the state. */
export async function check(force = false): Promise<void> {
  if (state.checking) return;
  set({ checking: true });
  try {
    const engine = await call<EngineUpdate>("checkUpdate", { force });
    set({ engine, asked: force ? (engine.checkFailed ? "failed" : "latest") : state.asked });
  } catch {
    if (force) set({ asked: "failed" });
  } finally {
    set({ checking: false });
  }
}

export const openSheet = () => set({ sheet: true });
export const closeSheet = () => set({ sheet: false });
export const consultOnly = () => set({ consult: true, sheet: false });

/** "Depois": the banner of this version rests for 3 days. */
export async function later(): Promise<void> {
  set({ sheet: false });
  try {
    set({ engine: await call<EngineUpdate>("snoozeUpdate") });
  } catch {
    // The banner simply stays.
  }
}

/** Checks at once, every 30 minutes and whenever the window becomes visible; returns the stop. */
export function startUpdateChecks(): () => void {
  void check();
  const timer = setInterval(() => void check(), CHECK_EVERY_MS);
  const onVisible = () => document.visibilityState === "visible" && void check();
  document.addEventListener("visibilitychange", onVisible);
  return () => {
    clearInterval(timer);
    document.removeEventListener("visibilitychange", onVisible);
  };
}

/** Whether a description asks for attention (the dialog may open). */
export const pending = (e: EngineUpdate | null): e is EngineUpdate & { manifest: Manifest } => Boolean(e?.enabled && e.manifest && e.kind !== "none");
