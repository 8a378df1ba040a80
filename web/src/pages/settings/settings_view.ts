// The engine's view.settings, as the settings page reads it.
import { useEffect, useRef } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { toast } from "../../ui/toast";

export interface Choice {
  id: string;
  label: string;
}

export interface SectionInfo {
  id: string;
  label: string;
  nav: string;
  group: string;
  support: string;
  summary: string;
}

export interface SettingsView {
  sections: SectionInfo[];
  profile: {
    name: string;
    incomeType: string;
    dependents: number;
    riskProfile: string;
    retirementAge: number;
    birthDate: string;
    uf: string;
    city: string;
    photo: string;
    objectives: string[];
  };
  age: number | null;
  reserveMonths: number;
  choices: {
    incomeTypes: Choice[];
    riskProfiles: Choice[];
    objectives: Choice[];
    states: Choice[];
    homeTop: (Choice & { text: string })[];
    homeTopValue: (Choice & { text: string })[];
    tabs: { route: string; label: string }[];
    newsTopics: Choice[];
  };
  look: { theme: string; palette: string; font: string; customColor: string; animations: boolean; homeTop: string; homeTopValue: string; tab: string };
  security: { pinSet: boolean; privacy: boolean };
  notices: {
    notifications: boolean;
    kinds: Record<string, boolean>;
    allowanceAlert: boolean;
    alertDays: number[];
    alertHour: number;
    hideValues: boolean;
    newsTopics: string[];
  };
  dalvi: { enabled: boolean };
  data: { account: string; lastSync: string; openFinance: string };
  device: { desktop: boolean; keepInTray: boolean; launchAtLogin: boolean; version: string };
}

/** Writes one preference; a refusal shows as an error toast. */
export function setPreference(key: string, value: unknown): Promise<void> {
  return call("setPreference", { key, value }).then(
    () => undefined,
    (e: unknown) => void toast(e instanceof Error ? e.message : String(e), "error"),
  );
}

/** A preference changed one press at a time: each change builds on the value last written, not on a view
 *  still being refreshed, so quick presses never overwrite each other. `onRefused` gets the value that
 *  stands when a write is refused (the view did not change, so controls may need putting back). */
export function useQueuedPreference<T>(key: string, current: T, onRefused?: (standing: T) => void): (change: (value: T) => T) => Promise<void> {
  const last = useRef(current);
  // The values this control built on or wrote: a view showing one of them is a view of its own writes,
  // possibly older than the last one (views answer after the writes that asked for them), and never
  // replaces it. Any other value was written elsewhere and is taken.
  const own = useRef<string[]>([]);
  useEffect(() => {
    if (!own.current.includes(JSON.stringify(current))) last.current = current;
  }, [current]);
  const queue = useRef(Promise.resolve());
  return (change) =>
    (queue.current = queue.current.then(async () => {
      const next = change(last.current);
      own.current = [...own.current, JSON.stringify(last.current), JSON.stringify(next)].slice(-40);
      const accepted = await call("setPreference", { key, value: next }).then(
        () => true,
        (e: unknown) => (toast(e instanceof Error ? e.message : String(e), "error"), false),
      );
      if (accepted) last.current = next;
      else onRefused?.(last.current);
    }));
}
