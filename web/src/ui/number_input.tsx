// The number input: only the characters of a number can be typed (digits only when the step is whole; a
// decimal comma otherwise; a minus sign only when negatives are allowed). While the text is not a finite
// number it is kept as typed and nothing is reported; every finite value is reported as it is typed. On
// leaving, an empty field counts as 0, the value is held within min and max, and the field shows it again.
import { useState } from "preact/hooks";

export interface NumberInputProps {
  value: number;
  onChange: (value: number) => void;
  suffix?: string;
  step?: number;
  min?: number;
  max?: number;
  id?: string;
  ariaLabel?: string;
}

const decimalsOf = (step: number) => (Number.isInteger(step) ? 0 : (String(step).split(".")[1] ?? "").length);

/** What may stay of typed text: the characters of a number, one decimal comma at most. */
export function cleanNumberText(text: string, decimals: boolean, negative: boolean): string {
  const minus = negative && text.trimStart().startsWith("-") ? "-" : "";
  let body = text.replace(decimals ? /[^\d,.]/g : /\D/g, "").replace(/\./g, ",");
  const comma = body.indexOf(",");
  if (comma >= 0) body = body.slice(0, comma + 1) + body.slice(comma + 1).replace(/,/g, "");
  return minus + body;
}

/** The number typed text stands for (NaN while it is not one yet: "", "-", ","). */
export function readNumberText(text: string): number {
  return /\d/.test(text) ? Number(text.replace(",", ".")) : NaN;
}

export function clampNumber(value: number, min?: number, max?: number): number {
  return Math.min(max ?? Infinity, Math.max(min ?? -Infinity, value));
}

export function NumberInput({ value, onChange, suffix, step = 1, min, max, id, ariaLabel }: NumberInputProps) {
  const decimals = decimalsOf(step);
  const show = (n: number) => n.toLocaleString("pt-BR", { maximumFractionDigits: decimals, useGrouping: false });
  const [typing, setTyping] = useState<string | null>(null);
  return (
    <span class="number-input">
      <input
        id={id}
        inputMode={decimals ? "decimal" : "numeric"}
        autoComplete="off"
        aria-label={ariaLabel}
        value={typing ?? show(value)}
        onFocus={() => setTyping(show(value))}
        onInput={(e) => {
          const el = e.currentTarget;
          const text = cleanNumberText(el.value, decimals > 0, min === undefined || min < 0);
          el.value = text;
          setTyping(text);
          const n = readNumberText(text);
          if (Number.isFinite(n)) onChange(n);
        }}
        onBlur={() => {
          const text = typing ?? "";
          const typed = text.trim() === "" ? 0 : readNumberText(text);
          const next = clampNumber(Number.isFinite(typed) ? typed : value, min, max);
          setTyping(null);
          if (next !== value || text.trim() === "") onChange(next);
        }}
      />
      {suffix && (
        <span class="suffix" aria-hidden="true">
          {suffix}
        </span>
      )}
    </span>
  );
}
