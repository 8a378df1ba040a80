// The calendar page: the month's payables and incomes on the grid, and the chosen day's list.
import { useContext, useState } from "preact/hooks";
import { useView } from "../../ui/data";
import { useMoney } from "../../ui/money";
import { Stat } from "../../ui/controls";
import { DayItems, MonthGrid, type DayList, type Grid } from "../../ui/month_grid";
import { useViewedMonth } from "../../shell/month_state";
import { MonthSwitcher } from "../../shell/month_switcher";
import { NavContext } from "../../shell/nav_view";
import { useWide } from "../../ui/media";
import type { PageProps } from "../../shell/routes";

interface CalendarView {
  month: string;
  title: string;
  countText: string;
  paid: number;
  left: number;
  noDayLegend: string | null;
  grid: Grid;
  day: DayList;
}

export default function CalendarPage(_: PageProps) {
  const month = useViewedMonth();
  const money = useMoney();
  const wide = useWide();
  const nav = useContext(NavContext)!;
  const [picked, setPicked] = useState<string | null>(null);
  const day = picked && month && picked.startsWith(month) ? picked : null;
  const { data: view } = useView<CalendarView>("view.calendar", month ? { month, day } : {});
  if (!view) return <section class="page loading" data-route="/calendario" aria-busy="true" />;
  return (
    <section class="page calendar" data-route="/calendario">
      <div class="page-head">
        <h1 class="page-title">{view.title}</h1>
        {!wide && <MonthSwitcher month={nav.month} compact pill />}
      </div>
      <div class={"stats" + (wide ? "" : " three")}>
        <Stat label="Contas no mês" value={view.countText} />
        <Stat label="Pago" value={money(view.paid)} tone="good" />
        <Stat label="Falta pagar" value={money(view.left)} tone="warn" />
      </div>
      <div class="two-col calendar-grid">
        <div class="card">
          <MonthGrid grid={view.grid} wideMarks={3} onPick={setPicked} />
          <p class="legend-line muted small">Logo apagado = já pago · Contorno = hoje</p>
          {view.noDayLegend && <p class="muted small">{view.noDayLegend}</p>}
        </div>
        <div class="card">
          <DayItems day={view.day} month={view.month} empty={`Nada vence neste dia. ${wide ? "Clique" : "Toque"} num dia com logo para ver a conta.`} />
        </div>
      </div>
    </section>
  );
}
