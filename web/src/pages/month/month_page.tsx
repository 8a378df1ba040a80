// The month page: the overview ("/mes") and the bills view ("/mes?ver=contas") with its calendar block.
import { Fragment } from "preact";
import { useContext, useState } from "preact/hooks";
import { ChevronLeft } from "lucide-preact";
import { useView } from "../../ui/data";
import { useMoney } from "../../ui/money";
import { PayableRow, type PayableView } from "../../ui/payable";
import { Card, ProgressBar, Segmented, Stat } from "../../ui/controls";
import { iconFor } from "../../ui/mark";
import { DayItems, MonthGrid, type DayList, type Grid } from "../../ui/month_grid";
import { useViewedMonth } from "../../shell/month_state";
import { MonthSwitcher } from "../../shell/month_switcher";
import { NavContext } from "../../shell/nav_view";
import { useWide } from "../../ui/media";
import type { PageProps } from "../../shell/routes";
import { ReviewBanner } from "../../reconcile/review_dialog";

interface CategoryRow {
  id: string;
  name: string;
  icon: string;
  colour: string;
  group: string;
  value: number;
  share: number;
  pct: number;
  ofLargest: number;
}
interface MonthView {
  month: string;
  name: string;
  overview: {
    title: string;
    spent: number;
    dayText: string;
    received: number | null;
    receivedLine: string;
    paid: number;
    left: number;
    openLine: string;
    missingIncome: boolean;
    categories: { rows: CategoryRow[]; total: number };
    /** Keys of the open payables still to come; their rows are in `bills.open`. */
    coming: string[];
  };
  bills: {
    title: string;
    short: string;
    left: number;
    paid: number;
    pct: number;
    openLine: string;
    paidLine: string;
    reminderNote: string | null;
    open: PayableView[];
    /** Only when asked with `paid: true` (the bills view). */
    paidList?: PayableView[];
    paidCount: number;
  };
  calendarTitle: string;
  grid: Grid;
  day: DayList;
}

function Overview({ view }: { view: MonthView }) {
  const money = useMoney();
  const wide = useWide();
  const nav = useContext(NavContext)!;
  const o = view.overview;
  const cats = o.categories;
  const open = new Map(view.bills.open.map((p) => [p.key, p]));
  const coming = o.coming.map((key) => open.get(key)).filter((p): p is PayableView => p !== undefined);
  return (
    <>
      <header class={"month-head" + (wide ? "" : " band")}>
        <div class="band-head">
          <h1 class="page-title">{o.title}</h1>
          {!wide && <MonthSwitcher month={nav.month} compact onTop pill />}
        </div>
        <p class="band-label">Gastos do mês até hoje</p>
        <p class="month-spent">{money(o.spent)}</p>
        <p class={wide ? "muted" : "band-line"}>{o.dayText + (wide ? ", sem transferências" : ". Compras e Pix do dia a dia, sem transferências.")}</p>
      </header>
      <div class={"stats" + (wide ? "" : " three")}>
        <Stat
          label={wide ? "Entrou" : "Entrou este mês"}
          value={o.received === null ? (wide ? "não informado" : "não lançado") : money(o.received)}
          hint={wide ? o.receivedLine : undefined}
          tone="good"
        />
        <Stat label="Contas já pagas" value={money(o.paid)} hint={wide ? "Contas, parcelas e faturas do mês" : undefined} />
        <Stat label={wide ? "Contas a pagar" : "Falta pagar"} value={money(o.left)} hint={wide ? o.openLine : undefined} tone="warn" />
      </div>
      {o.missingIncome && (
        <div class="banner warn">
          <p>Valor deste mês não lançado. Sem ele, o app não calcula quanto sobra.</p>
          <a class="btn small" href="#/renda">
            Lançar valor
          </a>
        </div>
      )}
      <ReviewBanner />
      <div class="two-col">
        <Card
          title="Por categoria"
          action={
            <span class="links">
              <a class="link" href="#/relatorios">
                Relatório
              </a>
              <a class="link" href="#/lancamentos">
                Lançamentos
              </a>
            </span>
          }
        >
          {cats.rows.length === 0 ? (
            <p class="muted">Nenhum gasto lançado neste mês.</p>
          ) : (
            <>
              <div class="cat-bar" aria-hidden="true">
                {cats.rows.map((c) => (
                  <span key={c.id} style={{ width: c.share * 100 + "%", background: `var(--${c.colour})` }} />
                ))}
              </div>
              <ul class="rows">
                {cats.rows.map((c) => {
                  const Icon = iconFor(c.icon);
                  return (
                    <li key={c.id} class="cat-row">
                      <span class="mark icon small" style={{ background: `var(--${c.colour})` }} aria-hidden="true">
                        <Icon size={16} />
                      </span>
                      <a class="row-main" href="#/lancamentos">
                        <span class="row-name">{c.name}</span>
                        <span class="row-sub">{c.group}</span>
                      </a>
                      <span class="muted">{c.pct}%</span>
                      <span class="row-amount">{money(c.value)}</span>
                    </li>
                  );
                })}
                <li class="cat-row total">
                  <span class="row-main">
                    <span class="row-name">Total</span>
                  </span>
                  <span class="muted">{cats.total > 0 ? "100%" : "0%"}</span>
                  <span class="row-amount">{money(o.spent)}</span>
                </li>
              </ul>
            </>
          )}
        </Card>
        <Card
          title="Ainda vem este mês"
          action={
            <a class="link" href="#/mes?ver=contas">
              {wide ? "Contas e calendário" : "Contas"}
            </a>
          }
        >
          {coming.length === 0 ? (
            <p class="muted">Nada em aberto neste mês.</p>
          ) : (
            <ul class="rows">
              {coming.map((p, i) => (
                <PayableRow key={p.key} payable={p} month={view.month} subtitle={p.typeLabel + " · " + p.dayLabel} compact
                  class={i >= 6 ? "hide-wide" : undefined} />
              ))}
            </ul>
          )}
          {coming.length > 6 && (
            <a class="link only-wide" href="#/mes?ver=contas">
              Mais {coming.length - 6} {coming.length - 6 === 1 ? "conta" : "contas"} em Contas
            </a>
          )}
        </Card>
      </div>
      {!wide && (
        <a class="btn block-btn" href="#/lancamentos">
          Ver todos os lançamentos
        </a>
      )}
    </>
  );
}

function Bills({ view, onPick }: { view: MonthView; onPick: (d: string) => void }) {
  const money = useMoney();
  const wide = useWide();
  const [tab, setTab] = useState<"open" | "paid">("open");
  const b = view.bills;
  const list = tab === "open" ? b.open : (b.paidList ?? []);
  return (
    <>
      <a class="back-link" href="#/mes">
        <ChevronLeft size={16} aria-hidden="true" /> Voltar para o mês <span class="muted">· {b.short}</span>
      </a>
      <h1 class="page-title">{b.title}</h1>
      <div class="stats">
        <Stat label="Falta pagar" value={money(b.left)} hint={wide ? b.openLine : undefined} tone="warn" />
        <Stat label="Já pago" value={money(b.paid)} hint={wide ? b.paidLine : undefined} tone="good" />
      </div>
      <ProgressBar value={b.pct} label={`Já pago: ${b.pct}% das contas do mês`} />
      <p class="muted">{wide ? `${b.pct}% do valor das contas do mês já foi pago` : `${b.pct}% das contas do mês já foram pagas`}</p>
      {b.reminderNote && <p class="note">{b.reminderNote}</p>}
      <div class="two-col bills-grid">
        <div class="bills-list">
          <Segmented
            label="Contas"
            value={tab}
            onChange={setTab}
            options={[
              { value: "open", label: "A pagar · " + b.open.length },
              { value: "paid", label: "Pagas · " + b.paidCount },
            ]}
          />
          {list.length === 0 ? (
            <p class="muted">{tab === "open" ? "Nenhuma conta em aberto neste mês." : "Nenhuma conta paga ainda neste mês."}</p>
          ) : (
            <ul class="rows">
              {list.map((p) => (
                <Fragment key={p.key}>
                  {p.heading && <li class="date-heading">{p.heading}</li>}
                  <PayableRow payable={p} month={view.month} unmark={tab === "paid"} />
                </Fragment>
              ))}
            </ul>
          )}
          <p class="muted small">
            {wide
              ? "O app calcula as faturas somando suas compras. Marque como paga quando você pagar; o banco confirma depois."
              : "O app calcula as faturas somando suas compras. Elas viram \"pagas\" quando o banco avisa."}
          </p>
        </div>
        {wide && <Card title={view.calendarTitle}>
          <MonthGrid grid={view.grid} wideMarks={2} onPick={onPick} />
          <p class="legend-line muted small">Logo apagado = já pago · Borda = hoje</p>
          <DayItems day={view.day} month={view.month} empty="Nada vence neste dia. Escolha um dia com logo para ver a conta." />
          {view.day.empty && view.day.next && (
            <button class="btn small ghost" onClick={() => onPick(view.day.next!.date)}>
              {view.day.next.label}
            </button>
          )}
        </Card>}
      </div>
    </>
  );
}

export default function MonthPage({ params }: PageProps) {
  const month = useViewedMonth();
  const [picked, setPicked] = useState<string | null>(null);
  const day = picked && month && picked.startsWith(month) ? picked : null;
  const bills = params.ver === "contas";
  const { data: view } = useView<MonthView>("view.month", month ? { month, day, paid: bills } : { paid: bills });
  if (!view) return <section class="page loading" data-route="/mes" aria-busy="true" />;
  return (
    <section class="page month" data-route="/mes">
      {bills ? <Bills view={view} onPick={setPicked} /> : <Overview view={view} />}
    </section>
  );
}
