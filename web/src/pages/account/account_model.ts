// What the account screens receive from the engine, and the few display helpers they share. The
// engine checks every value again; the checks here only decide when a button may be pressed.
export interface AccountView {
  signedIn: boolean;
  email: string;
  name: string;
  initial: string;
  storage: "lorva" | "github" | "local";
  storageName: string;
  lastSync: string;
  hasServer: boolean;
}

export interface AccountDevice {
  id: string;
  device: string;
  seenAt: string;
  current: boolean;
}

export interface AccountState {
  verified?: boolean;
  used?: number;
}

export const MIN_ACCOUNT_PASSWORD = 12;

/** The e-mail as the engine reads it: trimmed and lower-cased. */
export const normalEmail = (s: string) => s.trim().toLowerCase();

/** 1–64 characters before "@", a domain with a dot followed by 2 or more characters. */
export function looksLikeEmail(typed: string): boolean {
  return /^[^\s@]{1,64}@[^\s@]*\.[^\s@]{2,}$/.test(normalEmail(typed));
}

/** The recovery code without separators, upper-cased. */
export const normalCode = (s: string) => s.toUpperCase().replace(/[^A-Z0-9]/g, "");
export const looksLikeCode = (s: string) => /^[A-HJ-NP-Z2-9]{24}$/.test(normalCode(s));

/** "agora", "há 5 min", "há 3 h", "há 1 dia", "há 4 dias" between two ISO instants. */
export function sinceText(iso: string, nowIso: string): string {
  const ms = Date.parse(nowIso) - Date.parse(iso);
  const minutes = Math.floor(Math.max(0, ms) / 60000);
  if (minutes < 1) return "agora";
  if (minutes < 60) return `há ${minutes} min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `há ${hours} h`;
  const days = Math.floor(hours / 24);
  return days === 1 ? "há 1 dia" : `há ${days} dias`;
}

export const olderThanDays = (iso: string, nowIso: string, days: number) => Date.parse(nowIso) - Date.parse(iso) > days * 86400000;

/** "12 KB criptografados" below a million bytes (at least 1), else "1,5 MB criptografados". */
export function sizeText(bytes: number): string {
  if (bytes < 1000000) return `${Math.max(1, Math.round(bytes / 1000))} KB criptografados`;
  return `${(bytes / 1000000).toFixed(1).replace(".", ",")} MB criptografados`;
}

export const errorText = (e: unknown) => (e instanceof Error && e.message ? e.message : String(e));
