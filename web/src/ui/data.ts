// The data hooks: a page asks the engine for its view model and asks again whenever the engine announces
// a change (only the view models on screen are asked, since only mounted components listen). "Today"
// follows the engine's day-change event.
import { useEffect, useRef, useState } from "preact/hooks";
import { call, onEvent } from "../bridge/bridge";

export interface ViewState<T> {
  data: T | null;
  error: string | null;
  /** Asks again now (after an action whose change event may still be on its way). */
  reload: () => void;
}

/** The view model `op` with `args`, kept current across engine changes. */
export function useView<T>(op: string, args: Record<string, unknown> = {}): ViewState<T> {
  const key = op + JSON.stringify(args);
  const [state, setState] = useState<{ key: string; data: T | null; error: string | null }>({ key, data: null, error: null });
  const asked = useRef(0);
  const load = () => {
    const ticket = ++asked.current;
    call<T>(op, args).then(
      (data) => ticket === asked.current && setState({ key, data, error: null }),
      (e: unknown) => ticket === asked.current && setState((s) => ({ key, data: s.key === key ? s.data : null, error: e instanceof Error ? e.message : String(e) })),
    );
  };
  useEffect(() => {
    load();
    const offChanged = onEvent("changed", load);
    const offToday = onEvent("today", load);
    return () => {
      asked.current++;
      offChanged();
      offToday();
    };
  }, [key]);
  // While the arguments change, the previous answer stays on screen (no flash of an empty page).
  return { data: state.data, error: state.error, reload: load };
}

/** Today's local date ("YYYY-MM-DD") from the engine, refreshed on its day-change event. */
export function useToday(): string | null {
  const [today, setToday] = useState<string | null>(null);
  useEffect(() => {
    const ask = () => void call<string>("todayIso").then(setToday, () => {});
    ask();
    return onEvent("today", ask);
  }, []);
  return today;
}
