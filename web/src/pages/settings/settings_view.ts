// The engine's view.settings, as the settings page reads it.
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
  choices: { incomeTypes: Choice[]; riskProfiles: Choice[]; objectives: Choice[]; states: Choice[] };
  look: { theme: string; palette: string; font: string; customColor: string; animations: boolean };
  security: { pinSet: boolean; privacy: boolean };
  notices: {
    notifications: boolean;
    kinds: Record<string, boolean>;
    allowanceAlert: boolean;
    alertDays: number[];
    alertHour: number;
    hideValues: boolean;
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
