// The frame's view model (view.nav), as the engine sends it, shared with the pages below the frame.
import { createContext } from "preact";
import type { MonthNames } from "./month_switcher";

export interface NavView {
  month: MonthNames & { name: string };
  urgentAlerts: number;
  overdue: boolean;
  pinSet: boolean;
  privacy: boolean;
  dalvi: { enabled: boolean; shortcut: "fab" | "topo" };
  profile: { name: string; initials: string };
  onboarded: boolean;
  tabSlot: { route: string; label: string };
  settings: Record<string, unknown>;
}

export const NavContext = createContext<NavView | null>(null);
