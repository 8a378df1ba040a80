// The month switcher: previous and next month, and a picker of year and months; a mark when the viewed
// month is not the current one, and the way back to it.
import { useEffect, useRef, useState } from "preact/hooks";
import { ChevronLeft, ChevronRight } from "lucide-preact";
import { addMonth, setViewedMonth } from "./month_state";

const SHORT = ["jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"];

export interface MonthNames {
  viewed: string;
  current: string;
  title: string;
  short: string;
  currentName: string;
  currentLabel: string;
  label: string;
}

interface SwitcherProps {
  month: MonthNames;
  /** The month as "mar/26" instead of "Março de 2026". */
  compact?: boolean;
  /** Drawn on the coloured band. */
  onTop?: boolean;
  /** A pill around the three buttons. */
  pill?: boolean;
}

export function MonthSwitcher({ month, compact, onTop, pill }: SwitcherProps) {
  const [open, setOpen] = useState(false);
  const [year, setYear] = useState(Number(month.viewed.slice(0, 4)));
  const middle = useRef<HTMLButtonElement>(null);
  const picker = useRef<HTMLDivElement>(null);
  const other = month.viewed !== month.current;
  useEffect(() => {
    if (!open) return;
    setYear(Number(month.viewed.slice(0, 4)));
    picker.current?.querySelector<HTMLElement>("[aria-current=true], button")?.focus();
    const outside = (e: PointerEvent) => !picker.current?.contains(e.target as Node) && !middle.current?.contains(e.target as Node) && setOpen(false);
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);
  const choose = (m: string) => {
    setViewedMonth(m);
    setOpen(false);
    middle.current?.focus();
  };
  return (
    <div class={"month-switcher" + (other ? " other" : "") + (onTop ? " on-top" : "") + (pill ? " pill" : "")}>
      <button class="icon-btn" aria-label="Mês anterior" title="Mês anterior" onClick={() => setViewedMonth(addMonth(month.viewed, -1))}>
        <ChevronLeft size={18} aria-hidden="true" />
      </button>
      <button class="month-middle" ref={middle} title="Escolher mês e ano" aria-expanded={open} onClick={() => setOpen(!open)}>
        {other && <span class="pulse-dot" aria-hidden="true" />}
        {compact ? month.short : month.title}
      </button>
      <button class="icon-btn" aria-label="Próximo mês" title="Próximo mês" onClick={() => setViewedMonth(addMonth(month.viewed, 1))}>
        <ChevronRight size={18} aria-hidden="true" />
      </button>
      <span class="sr-only" role="status">
        Você está vendo {month.label}
      </span>
      {open && (
        <div
          class="month-picker"
          ref={picker}
          role="dialog"
          aria-label="Escolher mês e ano"
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.stopPropagation();
              setOpen(false);
              middle.current?.focus();
            }
          }}
        >
          <div class="picker-year">
            <button class="icon-btn" aria-label="Ano anterior" onClick={() => setYear(year - 1)}>
              <ChevronLeft size={16} aria-hidden="true" />
            </button>
            <strong>{year}</strong>
            <button class="icon-btn" aria-label="Próximo ano" onClick={() => setYear(year + 1)}>
              <ChevronRight size={16} aria-hidden="true" />
            </button>
          </div>
          <div class="picker-grid">
            {SHORT.map((s, i) => {
              const key = `${year}-${String(i + 1).padStart(2, "0")}`;
              return (
                <button key={key} class={(key === month.viewed ? "on " : "") + (key === month.current ? "now" : "")} aria-current={key === month.viewed} onClick={() => choose(key)}>
                  {s}
                </button>
              );
            })}
          </div>
          <button class="btn small ghost" disabled={!other} onClick={() => choose(month.current)}>
            Ir para o mês atual
          </button>
        </div>
      )}
    </div>
  );
}

export function BackToCurrent({ month, onDone }: { month: MonthNames; onDone?: () => void }) {
  if (month.viewed === month.current) return null;
  const label = "Voltar para " + month.currentLabel;
  return (
    <button
      class="btn small ghost back-current"
      aria-label={label}
      title={label}
      onClick={() => {
        setViewedMonth(month.current);
        onDone?.();
      }}
    >
      Voltar para {month.currentName}
    </button>
  );
}
