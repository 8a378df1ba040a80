// The bills page ("/contas", "Despesas"): the month's expected amounts by kind, the kind's bills with
// filters, the ended ones, and the detail sheet and editor. "?tipo=" chooses the kind; "?conta=" opens a
// bill's detail (the month page links there).
import { Fragment } from "preact";
import { useContext, useEffect, useState } from "preact/hooks";
import { ChevronDown, Paperclip, Pencil, Plus, Trash2 } from "lucide-preact";
import { useView } from "../../ui/data";
import { Card, EmptyState, PageHeader, Segmented } from "../../ui/controls";
import { Mark } from "../../ui/mark";
import { Segments, useMoney } from "../../ui/money";
import { Select } from "../../ui/select";
import { useWide } from "../../ui/media";
import { useViewedMonth } from "../../shell/month_state";
import { MonthSwitcher } from "../../shell/month_switcher";
import { NavContext } from "../../shell/nav_view";
import { navigate } from "../../shell/router";
import type { PageProps } from "../../shell/routes";
import { BillEditor } from "../../bills/bill_editor";
import type { EditorOpening } from "../../bills/editor_model";
import { removeBillWithUndo } from "../../bills/remove_bill";
import { BillDetailSheet } from "./bill_detail";
import { NO_FILTERS, type BillRow, type BillsView, type Filters } from "./bills_view";

const FILTER_KEY = "lorva:filters:despesas";

function readFilters(): Filters {
  try {
    const saved = JSON.parse(localStorage.getItem(FILTER_KEY) ?? "{}") as Partial<Filters>;
    const text = (v: unknown) => (typeof v === "string" ? v.slice(0, 200) : "");
    return { search: text(saved.search), category: text(saved.category), institution: text(saved.institution), method: text(saved.method) };
  } catch {
    return NO_FILTERS;
  }
}

function Row({ row, onOpen, onEdit }: { row: BillRow; onOpen: () => void; onEdit: () => void }) {
  const money = useMoney();
  const wide = useWide();
  return (
    <li class={"bill-row" + (row.reminder ? " is-reminder" : "")} data-id={row.id}>
      <button type="button" class="bill-open" onClick={onOpen}>
        <Mark mark={row.mark} faded={row.reminder} />
        <span class="row-main">
          <span class="row-name">{row.name}</span>
          <span class="row-sub">
            {row.facts}
            {row.method && <> · {row.method}</>}
            {row.loyalty && <span class={row.loyalty.warn ? " tone-warn" : ""}> · {row.loyalty.text}</span>}
            {row.reminderText && <> · {row.reminderText}</>}
          </span>
          <span class="bill-tags">
            {row.chip && (
              <span class="chip" style={{ borderColor: row.chip.color }}>
                {row.chip.name}
              </span>
            )}
            {row.attachments > 0 && (
              <span class="chip" aria-label={row.attachments === 1 ? "1 anexo" : `${row.attachments} anexos`}>
                <Paperclip size={12} aria-hidden="true" /> {row.attachments}
              </span>
            )}
          </span>
        </span>
        <span class="row-side">
          <span class={"row-amount" + (row.reminder ? " muted" : "")}>{money(row.amount)}</span>
          {row.note && <span class="row-status">{row.note}</span>}
        </span>
      </button>
      {wide && (
        <span class="row-tools">
          <button type="button" class="icon-btn" aria-label={row.editLabel} title={row.editLabel} onClick={onEdit}>
            <Pencil size={16} aria-hidden="true" />
          </button>
          <button type="button" class="icon-btn" aria-label={row.deleteLabel} title={row.deleteLabel} onClick={() => void removeBillWithUndo(row.id)}>
            <Trash2 size={16} aria-hidden="true" />
          </button>
        </span>
      )}
    </li>
  );
}

// "?conta=" is taken off the address before its sheet opens (and takes its history entry), so closing the
// sheet goes back to an address that does not open it again. The page may be mounted anew meanwhile.
let detailOnArrival: string | null = null;
function takeDetailOnArrival(): string | null {
  const id = detailOnArrival;
  detailOnArrival = null;
  return id;
}

export default function BillsPage({ params }: PageProps) {
  const month = useViewedMonth();
  const money = useMoney();
  const wide = useWide();
  const nav = useContext(NavContext)!;
  const tipo = params.tipo ?? "";
  const [filters, setFilters] = useState<Filters>(readFilters);
  const [moreFilters, setMoreFilters] = useState(false);
  const [showEnded, setShowEnded] = useState(false);
  const [detail, setDetail] = useState<string | null>(takeDetailOnArrival);
  const [editing, setEditing] = useState<EditorOpening | null>(null);
  useEffect(() => {
    if (params.conta) {
      detailOnArrival = params.conta;
      navigate(tipo ? "/contas?tipo=" + tipo : "/contas", { replace: true });
    } else {
      const arrived = takeDetailOnArrival();
      if (arrived) setDetail(arrived);
    }
  }, [params.conta]);
  useEffect(() => {
    try {
      localStorage.setItem(FILTER_KEY, JSON.stringify(filters));
    } catch {
      // Private windows may refuse storage: the filters then last for this visit only.
    }
  }, [filters]);
  const { data: view } = useView<BillsView>("view.bills", { ...(month ? { month } : {}), tipo, ...filters });
  if (!view) return <section class="page loading" data-route="/contas" aria-busy="true" />;

  const setKind = (kind: string) => navigate(kind === "fixed" ? "/contas" : "/contas?tipo=" + kind, { replace: true });
  const newBill = () => setEditing({ recurrence: "monthly", kind: view.kind, month: view.month });
  const clear = () => setFilters(NO_FILTERS);
  // Only the sheet that asks is closed: a late close of an older sheet leaves a newer one open.
  const closeDetail = (id: string) => setDetail((shown) => (shown === id ? null : shown));
  const filtered = view.filters.active.length > 0;
  const row = (r: BillRow) => <Row key={r.id} row={r} onOpen={() => setDetail(r.id)} onEdit={() => setEditing({ bill: r.id })} />;

  return (
    <section class="page bills" data-route="/contas">
      <div class="page-head">
        <PageHeader
          title="Despesas"
          subtitle="Fixas, variáveis essenciais e variáveis não essenciais, cada uma no seu lugar."
          actions={
            <button type="button" class="btn primary" onClick={newBill}>
              <Plus size={16} aria-hidden="true" /> Nova despesa
            </button>
          }
        />
        {!wide && <MonthSwitcher month={nav.month} compact pill />}
      </div>

      <Card title={view.summaryTitle} class="bills-summary">
        <p class="bills-total">{money(view.total)}</p>
        <div class="kind-bar" aria-hidden="true">
          {view.bar.map((b) => (
            <span key={b.key} style={{ width: b.share * 100 + "%", background: b.color }} />
          ))}
        </div>
        <div class="kind-buttons">
          {view.kinds.map((k) => (
            <button key={k.key} type="button" class={"kind-button" + (k.key === view.kind ? " on" : "")} aria-pressed={k.key === view.kind} onClick={() => setKind(k.key)}>
              <span class="swatch-dot" style={{ background: k.color }} aria-hidden="true" />
              <span>{k.short}</span>
              <strong>{money.compact(k.expected)}</strong>
            </button>
          ))}
        </div>
      </Card>

      <Segmented label="Tipo de despesa" value={view.kind} onChange={setKind} options={view.kinds.map((k) => ({ value: k.key, label: k.option }))} />

      <Card title={view.section.title} subtitle={view.section.subtitle}>
        <div class="filter-bar">
          <input class="search" type="search" aria-label="Buscar despesa" placeholder="Buscar despesa" value={filters.search} onInput={(e) => setFilters({ ...filters, search: e.currentTarget.value })} />
          <Select ariaLabel="Categoria" value={filters.category} onChange={(v) => setFilters({ ...filters, category: v })} options={view.filters.categories} />
          <Select ariaLabel="Conta ou cartão" value={filters.institution} onChange={(v) => setFilters({ ...filters, institution: v })} options={view.filters.institutions} />
          <button type="button" class="btn ghost small" aria-expanded={moreFilters} onClick={() => setMoreFilters(!moreFilters)}>
            Mais filtros <ChevronDown size={14} aria-hidden="true" />
          </button>
          {moreFilters && <Select ariaLabel="Forma de pagamento" value={filters.method} onChange={(v) => setFilters({ ...filters, method: v })} options={view.filters.methods} />}
        </div>
        {filtered && (
          <p class="active-filters">
            {view.filters.active.join(" · ")}{" "}
            <button type="button" class="link-btn" onClick={clear}>
              Limpar filtros
            </button>
          </p>
        )}
        {view.empty ? (
          <EmptyState
            title={view.empty.title}
            text={view.empty.text}
            action={
              <button type="button" class="btn outline" onClick={view.empty.clears ? clear : newBill}>
                {view.empty.action}
              </button>
            }
          />
        ) : (
          <>
            <ul class="rows bill-rows">{view.monthly.map(row)}</ul>
            {view.once.length > 0 && (
              <Fragment>
                <h3 class="list-title">Só um mês</h3>
                <ul class="rows bill-rows">{view.once.map(row)}</ul>
              </Fragment>
            )}
          </>
        )}
        {view.spent && (
          <a class="spent-link" href={"#" + view.spent.href}>
            <Segments parts={view.spent.text} />
          </a>
        )}
      </Card>

      {view.ended.length > 0 && (
        <Card>
          <button type="button" class="collapse-head" aria-expanded={showEnded} onClick={() => setShowEnded(!showEnded)}>
            <span>
              <strong>{view.endedTitle}</strong>
              <span class="muted small block">Despesas que já terminaram</span>
            </span>
            <ChevronDown size={18} aria-hidden="true" />
          </button>
          {showEnded && <ul class="rows bill-rows">{view.ended.map(row)}</ul>}
        </Card>
      )}

      {detail && (
        <BillDetailSheet
          id={detail}
          month={view.month}
          onClose={() => closeDetail(detail)}
          onEdit={(id) => setEditing({ bill: id })}
        />
      )}
      <BillEditor opening={editing} onClose={() => setEditing(null)} />
    </section>
  );
}
