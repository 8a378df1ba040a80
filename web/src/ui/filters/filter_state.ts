// The filter state a page keeps: named values with defaults. Only the fields below are remembered (in
// local storage under "lorva:filters:" + page key); search text, category, institution and method start
// from their defaults on every visit.
import { useState } from "preact/hooks";

export const PERSISTED = ["period", "from", "to", "sort", "range", "ahead", "show", "compare"] as const;

type Values = Record<string, string>;

/** The stored fields merged over the defaults; a stored value that cannot be read is ignored. */
export function readFilters(pageKey: string, defaults: Values): Values {
  const out = { ...defaults };
  try {
    const raw = localStorage.getItem("lorva:filters:" + pageKey);
    const stored = raw ? (JSON.parse(raw) as unknown) : null;
    if (stored && typeof stored === "object")
      for (const k of PERSISTED) {
        const v = (stored as Record<string, unknown>)[k];
        if (k in defaults && typeof v === "string") out[k] = v;
      }
  } catch {
    // Unreadable storage: the defaults.
  }
  return out;
}

function writeFilters(pageKey: string, values: Values): void {
  const kept: Values = {};
  for (const k of PERSISTED) if (k in values) kept[k] = values[k];
  try {
    localStorage.setItem("lorva:filters:" + pageKey, JSON.stringify(kept));
  } catch {
    // Storage may be full or off; the state still holds for this visit.
  }
}

export interface FilterState {
  values: Values;
  set: (patch: Values) => void;
  replace: (values: Values) => void;
  reset: () => void;
  /** How many non-sticky fields differ from their defaults. */
  active: number;
  activeOf: (fields: string[]) => number;
}

export function useFilterState(pageKey: string, defaults: Values, sticky: string[] = []): FilterState {
  const [values, setValues] = useState(() => readFilters(pageKey, defaults));
  const commit = (next: Values) => {
    setValues(next);
    writeFilters(pageKey, next);
  };
  const activeOf = (fields: string[]) => fields.filter((k) => !sticky.includes(k) && values[k] !== defaults[k]).length;
  return {
    values,
    set: (patch) => commit({ ...values, ...patch }),
    replace: (v) => commit({ ...defaults, ...v }),
    reset: () => {
      const next = { ...defaults };
      for (const k of sticky) next[k] = values[k];
      commit(next);
    },
    active: activeOf(Object.keys(defaults)),
    activeOf,
  };
}
