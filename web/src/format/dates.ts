// Dates and months for display and light arithmetic, on local-calendar texts ("YYYY-MM-DD", "YYYY-MM")
// compared as text. Same results as the engine's helpers (both are checked on tests/vectors/dates.json);
// holidays and business days stay in the engine. Day counts use UTC so no time zone shifts a day.

const MONTH_NAMES = [
  "janeiro", "fevereiro", "março", "abril", "maio", "junho",
  "julho", "agosto", "setembro", "outubro", "novembro", "dezembro",
];
const MONTH_SHORT = ["jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"];
const DAY_MS = 86_400_000;

const pad2 = (n: number) => String(n).padStart(2, "0");
const pad4 = (n: number) => String(n).padStart(4, "0");

function splitMonth(month: string): [number, number] {
  return [Number(month.slice(0, 4)), Number(month.slice(5, 7))];
}
function splitDate(date: string): [number, number, number] {
  return [Number(date.slice(0, 4)), Number(date.slice(5, 7)), Number(date.slice(8, 10))];
}
function dayNumber(date: string): number {
  const [y, m, d] = splitDate(date);
  const t = new Date(0);
  t.setUTCFullYear(y, m - 1, d);
  return Math.round(t.getTime() / DAY_MS);
}
function fromDayNumber(n: number): string {
  const t = new Date(n * DAY_MS);
  return `${pad4(t.getUTCFullYear())}-${pad2(t.getUTCMonth() + 1)}-${pad2(t.getUTCDate())}`;
}

/** "2026-01-15" → "2026-01". */
export const monthOf = (date: string): string => date.slice(0, 7);

/** The month `n` months after `month` (n may be negative). */
export function addMonths(month: string, n: number): string {
  const [y, m] = splitMonth(month);
  const index = y * 12 + (m - 1) + n;
  const year = Math.floor(index / 12);
  return `${pad4(year)}-${pad2(index - year * 12 + 1)}`;
}

/** Months from a to b (negative when b is earlier). */
export function monthsBetween(a: string, b: string): number {
  const [ya, ma] = splitMonth(a);
  const [yb, mb] = splitMonth(b);
  return (yb - ya) * 12 + (mb - ma);
}

/** 28 to 31. */
export function daysInMonth(month: string): number {
  const [y, m] = splitMonth(month);
  const t = new Date(0);
  t.setUTCFullYear(y, m, 0);
  return t.getUTCDate();
}

/** The date of `day` in `month`, clamped to 1…length; a day that is not a number counts as 1. */
export function dateInMonth(month: string, day?: unknown): string {
  const last = daysInMonth(month);
  const rounded = typeof day === "number" && !Number.isNaN(day) ? Math.round(day) : 1;
  return `${month}-${pad2(Math.min(Math.max(rounded, 1), last))}`;
}

/** The same day `n` months later, clamped to the target month's length. */
export function addMonthsToDate(date: string, n: number): string {
  return dateInMonth(addMonths(monthOf(date), n), splitDate(date)[2]);
}

export const addDays = (date: string, n: number): string => fromDayNumber(dayNumber(date) + n);
export const daysBetween = (a: string, b: string): number => dayNumber(b) - dayNumber(a);
/** 0 = Sunday … 6 = Saturday. */
export const weekdayOf = (date: string): number => (((dayNumber(date) % 7) + 7 + 4) % 7);

/** "janeiro de 2026". */
export function monthLabel(month: string): string {
  const [y, m] = splitMonth(month);
  return `${MONTH_NAMES[m - 1]} de ${pad4(y)}`;
}
/** "Janeiro de 2026". */
export function monthTitle(month: string): string {
  const label = monthLabel(month);
  return label.charAt(0).toUpperCase() + label.slice(1);
}
/** "jan/26". */
export function monthShort(month: string): string {
  const [y, m] = splitMonth(month);
  return `${MONTH_SHORT[m - 1]}/${pad2(y % 100)}`;
}
/** "05/01/2026". */
export function formatDate(date: string): string {
  const [y, m, d] = splitDate(date);
  return `${pad2(d)}/${pad2(m)}/${pad4(y)}`;
}
/** "05 jan". */
export function formatDayMonth(date: string): string {
  const [, m, d] = splitDate(date);
  return `${pad2(d)} ${MONTH_SHORT[m - 1]}`;
}
/** start ≤ month and (no end or month ≤ end). */
export const inMonthRange = (month: string, start: string, end: string): boolean =>
  start <= month && (!end || month <= end);
/** A date in a later month and more than 10 days away. */
export const isFarAhead = (date: string, today: string): boolean =>
  monthOf(date) > monthOf(today) && daysBetween(today, date) > 10;
