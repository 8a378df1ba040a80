// Money on screen. Every amount goes through here, so privacy mode masks all of them: "R$ ••••"
// (compact "••"). Sentences with amounts arrive from the engine as segments.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import { formatMoney, formatMoneyCompact } from "../format/money";

export const PrivacyContext = createContext(false);

export const MASK = "R$ ••••";

export interface MoneyFormat {
  (x: number): string;
  compact: (x: number) => string;
  /** The number without "R$ " ("1.234,56"), for legends and large figures. */
  bare: (x: number) => string;
}

export function useMoney(): MoneyFormat {
  const hidden = useContext(PrivacyContext);
  const f = ((x: number) => (hidden ? MASK : formatMoney(x))) as MoneyFormat;
  f.compact = (x) => (hidden ? "••" : formatMoneyCompact(x));
  f.bare = (x) => (hidden ? "••••" : formatMoney(x).replace(/^-?R\$\s/, (m) => (m.startsWith("-") ? "-" : "")));
  return f;
}

export type Segment = { t: string } | { m: number };

/** A sentence from the engine: text and amounts, the amounts formatted (and masked) here. */
export function Segments({ parts }: { parts: Segment[] | null | undefined }) {
  const money = useMoney();
  return <>{(parts ?? []).map((p) => ("m" in p ? money(p.m) : p.t)).join("")}</>;
}

/** A large figure: a small "R$" before the number. */
export function BigMoney({ value, class: cls }: { value: number; class?: string }) {
  const hidden = useContext(PrivacyContext);
  const money = useMoney();
  return (
    <span class={"big-money " + (cls ?? "")} aria-label={money(value)}>
      <small aria-hidden="true">R$</small>
      <span aria-hidden="true">{hidden ? "••••" : money.bare(value)}</span>
    </span>
  );
}
