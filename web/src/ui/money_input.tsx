// The money input works like a till: the digits typed are cents (1, 2, 3 → 0,01, 0,12, 1,23), at most 13
// digits; a paste goes through the engine's money parser. The caret stays at the end.
import { useRef } from "preact/hooks";
import { call } from "../bridge/bridge";
import { roundCents } from "../format/money";

const MAX_DIGITS = 13;
const MAX_VALUE = 99999999999;
const plain = new Intl.NumberFormat("pt-BR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** The value a till reads from typed text. */
export function centsFromTyping(text: string): number {
  const digits = text.replace(/\D/g, "").replace(/^0+/, "").slice(0, MAX_DIGITS);
  return digits ? Number(digits) / 100 : 0;
}

export function showMoney(value: number): string {
  return value ? plain.format(Math.abs(value)) : "";
}

export interface MoneyInputProps {
  value: number;
  onChange: (value: number) => void;
  placeholder?: string;
  ariaLabel?: string;
  id?: string;
  onBlur?: () => void;
  onEnter?: () => void;
}

export function MoneyInput({ value, onChange, placeholder = "0,00", ariaLabel, id, onBlur, onEnter }: MoneyInputProps) {
  const input = useRef<HTMLInputElement>(null);
  const toEnd = () => {
    const el = input.current;
    if (el) requestAnimationFrame(() => el.setSelectionRange(el.value.length, el.value.length));
  };
  return (
    <span class="money-input">
      <span class="prefix" aria-hidden="true">
        R$
      </span>
      <input
        ref={input}
        id={id}
        inputMode="numeric"
        autoComplete="off"
        aria-label={ariaLabel}
        placeholder={placeholder}
        value={showMoney(value)}
        onFocus={toEnd}
        onBlur={onBlur}
        onInput={(e) => {
          const el = e.currentTarget;
          const next = centsFromTyping(el.value);
          el.value = showMoney(next);
          onChange(next);
          toEnd();
        }}
        onPaste={async (e) => {
          const text = e.clipboardData?.getData("text") ?? "";
          e.preventDefault();
          if (!/\d/.test(text)) return;
          try {
            const parsed = await call<number>("parseMoney", { text });
            onChange(Math.min(MAX_VALUE, roundCents(Math.abs(parsed))));
          } catch {
            // Not money: ignored, as a paste without digits is.
          }
          toEnd();
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && onEnter) {
            e.preventDefault();
            onEnter();
          }
        }}
      />
    </span>
  );
}
