// The month grid and the day list shared by the month page and the calendar. Marks per day: the phone
// grid shows one and "+N", the wide grid `wideMarks` of them.
import { Mark, type MarkData } from "./mark";
import { PayableRow, type PayableView } from "./payable";
import { useMoney } from "./money";
import { useWide } from "./media";

export interface GridDay {
  date: string;
  day: number;
  past: boolean;
  today: boolean;
  selected: boolean;
  label: string;
  count: number;
  marks: (MarkData & { name: string })[];
}
export interface Grid {
  weekdays: string[];
  lead: number;
  days: GridDay[];
}
export interface DayList {
  date: string;
  heading: string;
  countText: string;
  incomes: { name: string; initial: string; value: number; received: boolean; statusText: string }[];
  payables: PayableView[];
  empty: boolean;
  next: { date: string; label: string } | null;
}

export function MonthGrid({ grid, wideMarks, onPick }: { grid: Grid; wideMarks: number; onPick: (date: string) => void }) {
  return (
    <div class="month-grid" style={{ "--wide-marks": wideMarks }}>
      {grid.weekdays.map((w) => (
        <span key={w} class="grid-head" aria-hidden="true">
          {w}
        </span>
      ))}
      {Array.from({ length: grid.lead }, (_, i) => (
        <span key={"b" + i} class="grid-blank" />
      ))}
      {grid.days.map((d) => {
        const phoneMore = d.count - Math.min(1, d.marks.length);
        const wideMore = d.count - Math.min(wideMarks, d.marks.length);
        return (
          <button
            key={d.date}
            class={"grid-day" + (d.past ? " past" : "") + (d.today ? " today" : "") + (d.selected ? " selected" : "")}
            aria-label={d.label}
            aria-pressed={d.selected}
            onClick={() => onPick(d.date)}
          >
            <span class="grid-num">{d.day}</span>
            <span class="grid-marks">
              {d.marks.slice(0, wideMarks).map((m, i) => (
                <span key={i} class={i === 0 ? "" : "wide-mark"}>
                  <Mark mark={m} size={20} />
                </span>
              ))}
              {phoneMore > 0 && <span class="more phone-more" aria-hidden="true" data-text={"+" + phoneMore} />}
              {wideMore > 0 && <span class="more wide-more" aria-hidden="true" data-text={"+" + wideMore} />}
            </span>
          </button>
        );
      })}
    </div>
  );
}

export function DayItems({ day, month, empty }: { day: DayList; month: string; empty: string }) {
  const money = useMoney();
  const wide = useWide();
  return (
    <div class="day-list">
      <h3>{day.heading}</h3>
      <p class="muted">{day.countText}</p>
      <ul class="rows">
        {day.incomes.map((inc) => (
          <li class="payable-row income-row" key={inc.name}>
            <Mark mark={{ kind: "income", initial: inc.initial }} faded={inc.received} />
            <div class="row-main">
              <span class="row-eyebrow">Entrada</span>
              <span class="row-name">{inc.name}</span>
            </div>
            <div class="row-side">
              <span class="row-amount good">{money(inc.value)}</span>
              <span class="row-status">{inc.statusText}</span>
            </div>
          </li>
        ))}
        {day.payables.map((p) => (
          <PayableRow key={p.key} payable={p} month={month} eyebrow={p.typeLabel} noButton={!wide} />
        ))}
      </ul>
      {day.empty && <p class="muted">{empty}</p>}
    </div>
  );
}
