// The shapes of the registry page's view models (engine: view.registry, view.institutionForm).
import type { MarkData } from "../../ui/mark";

/** Text, money ({m}) or compact money ({c}). */
export type DetailPart = { t: string } | { m: number } | { c: number };

/** A bank badge, an icon, or the person's own image. */
export type InstitutionMarkData = MarkData | { kind: "logo"; src: string };

export interface RegistryItem {
  id: string;
  name: string;
  kind: string;
  line: string;
  details: DetailPart[];
  mark: InstitutionMarkData;
  connected: boolean;
  editLabel: string;
  deleteLabel: string;
}

export interface RegistryGroup {
  key: string;
  title: string;
  mark: InstitutionMarkData;
  countText: string;
  connected: boolean;
  balance: number | null;
  negative: boolean;
  sharedLimit: { text: string; on: boolean; cards: string[] } | null;
  items: RegistryItem[];
}

export interface CategoryItem {
  id: string;
  name: string;
  icon: string;
  color: string;
  group: string;
  editLabel: string;
  deleteLabel: string;
}

export interface RegistryView {
  title: string;
  subtitle: string;
  tabs: { institutions: string; categories: string };
  empty: string | null;
  groups: RegistryGroup[];
  categoryGroups: { key: string; title: string; items: CategoryItem[] }[];
}

export interface InstitutionRecord {
  id: string;
  name: string;
  kind: string;
  brand: string;
  color: string;
  icon?: string;
  logo?: string;
  limit?: number;
  closingDay?: number;
  dueDay?: number;
}

export interface Option {
  value: string;
  label: string;
}

export interface InstitutionFormView {
  title: string;
  isNew: boolean;
  record: InstitutionRecord;
  kinds: Option[];
  brands: (Option & { color: string; text: string; mark: string })[];
  connected: boolean;
  cardNote: string | null;
  balance: { fresh: boolean; freshText: DetailPart[]; outdated: string | null; current: number | null };
  partners: Option[];
  partner: string;
}

/** An action's answer: a toast, an undo token, or a question to ask first. */
export interface ActionAnswer {
  changed?: boolean;
  id?: string;
  toast?: { text: string; tone: "success" | "info" | "error" };
  undo?: string;
  confirm?: { title: string; text: string; confirmLabel: string; danger?: boolean };
}
