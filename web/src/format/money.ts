// Money for display, in pt-BR: the same results as the engine's helpers (both are checked on
// tests/vectors/money.json). The face formats synchronously while rendering; sums come from the engine.

const money = new Intl.NumberFormat("pt-BR", { style: "currency", currency: "BRL" });
const compact = new Intl.NumberFormat("pt-BR", {
  style: "currency",
  currency: "BRL",
  notation: "compact",
  maximumFractionDigits: 1,
});
const percentFormats = new Map<number, Intl.NumberFormat>();

const finite = (x: number) => (Number.isFinite(x) ? x : 0);

/** Rounds to cents exactly as the engine does: Math.round((x + Number.EPSILON) * 100) / 100. */
export function roundCents(x: number): number {
  return Math.round((x + Number.EPSILON) * 100) / 100;
}

/** "R$ 1.234,56" (U+00A0 after "R$"); not-a-number and infinities show as zero. */
export function formatMoney(x: number): string {
  return money.format(finite(x));
}

/** Short form for tight places: "R$ 79,6 mil", "R$ 1,3 mi". */
export function formatMoneyCompact(x: number): string {
  return compact.format(finite(x));
}

/** "12,5%" with at most `digits` decimals. */
export function formatPercent(x: number, digits = 0): string {
  let format = percentFormats.get(digits);
  if (!format) {
    format = new Intl.NumberFormat("pt-BR", { maximumFractionDigits: digits });
    percentFormats.set(digits, format);
  }
  return format.format(finite(x)) + "%";
}

/** The amount the privacy switch shows instead of any figure. */
export const MASKED_MONEY = "R$ ••••";

/** formatMoney, or the mask while privacy is on. */
export function displayMoney(x: number, privacy: boolean): string {
  return privacy ? MASKED_MONEY : formatMoney(x);
}

// Three digits after a single dot, led by 1-3 digits that do not start with zero: "1.234" is a
// thousand, "0.125" and "1234.567" are decimals.
function looksLikeThousands(s: string): boolean {
  return /^[1-9]\d{0,2}\.\d{3}$/.test(s);
}

/**
 * Reads an amount typed or pasted in either convention ("1.234,56", "1,234.56", "(45,90)", "45,90-").
 * Returns 0 for text without a readable number. Same rules as the engine's parseMoney.
 */
export function parseMoney(text: string): number {
  const s = String(text ?? "")
    .trim()
    .replace(/\u2212/g, "-")
    .replace(/\u2013/g, "-");
  const work = s.replace(/[^0-9.,]/g, "");
  if (!/[0-9]/.test(work)) return 0;
  const firstDigitInText = s.search(/[0-9]/);
  const dash = s.indexOf("-");
  const negative =
    (s.length >= 2 && s.startsWith("(") && s.endsWith(")")) || s.endsWith("-") || (dash >= 0 && dash < firstDigitInText);
  const lastComma = work.lastIndexOf(",");
  const lastDot = work.lastIndexOf(".");
  let number: string;
  if (lastComma >= 0 && lastDot >= 0) {
    number = lastComma > lastDot ? work.replace(/\./g, "").replace(/,/g, ".") : work.replace(/,/g, "");
  } else if (lastComma >= 0) {
    number = work.indexOf(",") !== lastComma ? work.replace(/,/g, "") : work.replace(/,/g, ".");
  } else if (lastDot >= 0) {
    number = work.indexOf(".") !== lastDot || looksLikeThousands(work) ? work.replace(/\./g, "") : work;
  } else {
    number = work;
  }
  const value = Number(number);
  if (!Number.isFinite(value) || value === 0) return 0;
  return negative ? -value : value;
}
