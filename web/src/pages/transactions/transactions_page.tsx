// The transactions page ("/lancamentos"): the month's transactions with their classification, search,
// chips and filters, the detail sheet with edit and delete (undo), and room in the header for the
// statement import.
import { Fragment } from "preact";
import { useContext, useEffect, useState } from "preact/hooks";
import { ArrowLeftRight, FileUp, Plus, Search } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { useView } from "../../ui/data";
import { useMoney } from "../../ui/money";
import { useWide } from "../../ui/media";
import { Mark } from "../../ui/mark";
import { Stat } from "../../ui/controls";
import { Select, type SelectOption } from "../../ui/select";
import { Dialog } from "../../ui/dialog";
import { toast } from "../../ui/toast";
import { useFilterState } from "../../ui/filters/filter_state";
import { useViewedMonth } from "../../shell/month_state";
import { MonthSwitcher } from "../../shell/month_switcher";
import { NavContext } from "../../shell/nav_view";
import { navigate } from "../../shell/router";
import { openQuickEntry, openTransactionEditor } from "../../editor/entry_host";
import { showAnswer } from "../../editor/parts_toast";
import type { PageProps } from "../../shell/routes";
import { ReviewBanner } from "../../reconcile/review_dialog";
import { LinkLine, type TxLink } from "../../reconcile/link_line";

interface Row {
  id: string;
  date: string;
  description: string;
  amount: number;
  sign: string;
  income: boolean;
  counts: string;
  subtitle: string;
  wideSubtitle: string;
  icon: string;
  color: string;
  transfer: boolean;
  link: TxLink | null;
}
interface TransactionsView {
  month: string;
  name: string;
  title: string;
  spentListed: number;
  extraIncome: number | null;
  spent: number;
  received: number | null;
  salary: { text: string; href: string } | null;
  groups: { date: string; heading: string; items: Row[] }[];
  count: number;
  filtering: boolean;
  empty: { title: string; text: string } | null;
  filterOptions: { categories: SelectOption[]; institutions: SelectOption[]; methods: SelectOption[] };
}
interface Detail {
  transaction: { id: string; description: string };
  badge: { text: string; tone: string; hint: string };
  amount: number;
  sign: string;
  income: boolean;
  rows: { label: string; value: string }[];
}

const PHONE_CHIPS = [
  ["todos", "Todos"],
  ["gastos", "Gastos"],
  ["entradas", "Entradas"],
  ["parcelas", "Parcelas"],
  ["transferencias", "Transferências"],
] as const;
const WIDE_CHIPS = [
  ["todos", "Todos"],
  ["saidas", "Saídas"],
  ["entrou", "Entradas"],
  ["fora", "Fora dos gastos"],
] as const;

const DEFAULTS = { search: "", chip: "todos", category: "", institution: "", method: "" };

export default function TransactionsPage({ params }: PageProps) {
  const month = useViewedMonth();
  const nav = useContext(NavContext)!;
  const wide = useWide();
  const money = useMoney();
  const filters = useFilterState("lancamentos", DEFAULTS);
  const f = filters.values;
  const [detail, setDetail] = useState<string | null>(null);
  const [moreFilters, setMoreFilters] = useState(false);

  // "?tipo=" chooses the chip; "?novo=gasto|entrada" opens the editor on a new one.
  useEffect(() => {
    if (params.tipo) filters.set({ chip: params.tipo });
    // Older links ask for the import through this page.
    if (params.importar) {
      navigate("/importar", { replace: true });
      return;
    }
    if (params.novo) {
      openTransactionEditor({ type: params.novo === "entrada" ? "income" : "expense" });
      navigate("/lancamentos", { replace: true });
    }
  }, [params.tipo, params.novo, params.importar]);

  const args: Record<string, unknown> = { search: f.search, chip: f.chip, category: f.category, institution: f.institution, method: f.method };
  if (month) args.month = month;
  const { data: view, error } = useView<TransactionsView>("view.transactions", args);
  if (error && !view) return <section class="page" data-route="/lancamentos"><p class="banner warn">{error}</p></section>;
  if (!view) return <section class="page loading" data-route="/lancamentos" aria-busy="true" />;

  // A chip of the other layout (from the address, or a resize) stays shown while it filters.
  const base: readonly (readonly [string, string])[] = wide ? WIDE_CHIPS : PHONE_CHIPS;
  const foreign = [...PHONE_CHIPS, ...WIDE_CHIPS].find(([v]) => v === f.chip && !base.some(([b]) => b === v));
  const chips = foreign ? [...base, foreign] : base;
  const chipValue = chips.some(([v]) => v === f.chip) ? f.chip : "todos";
  const extraActive = filters.activeOf(["category", "institution", "method"]);
  const labels = [
    f.category && view.filterOptions.categories.find((o) => o.value === f.category)?.label,
    f.institution && view.filterOptions.institutions.find((o) => o.value === f.institution)?.label,
    f.method && view.filterOptions.methods.find((o) => o.value === f.method)?.label,
  ].filter(Boolean) as string[];

  return (
    <section class="page transactions" data-route="/lancamentos">
      <header class="tx-head">
        <div class="band-head">
          <h1 class="page-title">{view.title}</h1>
          {!wide && <MonthSwitcher month={nav.month} compact pill />}
        </div>
        <div class="page-actions">
          <a class="btn small" href="#/importar">
            <FileUp size={16} aria-hidden="true" /> Importar extrato
          </a>
          <button type="button" class="btn small primary" onClick={() => openQuickEntry("gasto")}>
            <Plus size={16} aria-hidden="true" /> Novo gasto
          </button>
        </div>
      </header>
      <div class="stats">
        <Stat label="Gastos do mês" value={money(wide ? view.spent : view.spentListed)} tone="warn" />
        {wide ? (
          <Stat label="Entrou este mês" value={view.received === null ? "nenhuma" : money(view.received)} tone="good" />
        ) : (
          <Stat label="Entradas lançadas" value={view.extraIncome === null ? "nenhuma" : money(view.extraIncome)} tone="good" />
        )}
      </div>
      {view.salary && (
        <p>
          <a class="link" href={"#" + view.salary.href}>
            {view.salary.text}
          </a>
        </p>
      )}
      <p class="muted small">{wide ? "Transferências entre suas contas não entram nos gastos." : "Transferências entre suas contas, pagamentos de fatura e reservas ficam fora desse total de gastos."}</p>

      <div class="filter-bar">
        <label class="search-box">
          <Search size={16} aria-hidden="true" />
          <span class="sr-only">Buscar lançamento</span>
          <input class="search" type="search" value={f.search} placeholder="Descrição ou categoria" maxLength={200} onInput={(e) => filters.set({ search: e.currentTarget.value })} />
        </label>
        <div class="chips" role="group" aria-label="Tipo de lançamento">
          {chips.map(([value, label]) => (
            <button key={value} type="button" class={"chip" + (chipValue === value ? " on" : "")} aria-pressed={chipValue === value} onClick={() => filters.set({ chip: value })}>
              {label}
            </button>
          ))}
        </div>
        <button type="button" class="btn small ghost" aria-expanded={moreFilters || extraActive > 0} onClick={() => setMoreFilters(!moreFilters)}>
          {moreFilters || extraActive > 0 ? "Menos filtros" : "Mais filtros"}
          {extraActive > 0 && ` (${extraActive})`}
        </button>
        {(moreFilters || extraActive > 0) && (
          <div class="filter-grid">
            <Select ariaLabel="Categoria" value={f.category} onChange={(category) => filters.set({ category })} options={view.filterOptions.categories} />
            <Select ariaLabel="Banco ou cartão" value={f.institution} onChange={(institution) => filters.set({ institution })} options={view.filterOptions.institutions} />
            <Select ariaLabel="Forma de pagamento" value={f.method} onChange={(method) => filters.set({ method })} options={view.filterOptions.methods} />
          </div>
        )}
        {view.filtering && (
          <p class="filtering">
            Filtrando: {labels.length ? labels.join(" · ") : filters.active === 1 ? "1 filtro" : filters.active + " filtros"}{" "}
            <button type="button" class="link-btn" aria-label="Limpar filtros" onClick={() => filters.reset()}>
              Limpar
            </button>
          </p>
        )}
      </div>

      <ReviewBanner openAtStart={!!params.revisar} />
      {view.empty ? (
        <div class="empty">
          <p class="empty-title">{view.empty.title}</p>
          <p class="muted">{view.empty.text}</p>
        </div>
      ) : (
        <ul class="rows tx-list">
          {view.groups.map((g) => (
            <Fragment key={g.date}>
              <li class="date-heading">{g.heading}</li>
              {g.items.map((r) => (
                <li key={r.id} class="payable-row tx-row">
                  {r.transfer ? (
                    <span class="mark icon" style={{ width: "36px", height: "36px", background: "var(--neutral)", color: "var(--text)" }} aria-hidden="true">
                      <ArrowLeftRight size={18} aria-hidden="true" />
                    </span>
                  ) : (
                    <Mark mark={{ kind: "icon", icon: r.icon, color: r.color || "#5f8aa0" }} />
                  )}
                  <button type="button" class="row-main row-button" onClick={() => setDetail(r.id)}>
                    <span class="row-name">{r.description}</span>
                    <span class="row-sub">{wide ? r.wideSubtitle : r.subtitle}</span>
                    {r.link && <LinkLine link={r.link} />}
                  </button>
                  <div class="row-side">
                    <span class={"row-amount" + (r.sign === "+" ? " tone-good" : r.sign ? "" : " muted")}>
                      {r.sign ? r.sign + " " : ""}
                      {money(r.amount)}
                    </span>
                    <span class="row-status">{r.counts}</span>
                  </div>
                </li>
              ))}
            </Fragment>
          ))}
        </ul>
      )}
      {detail && <DetailSheet id={detail} onClose={() => setDetail(null)} />}
    </section>
  );
}

function DetailSheet({ id, onClose }: { id: string; onClose: () => void }) {
  const { data, error } = useView<Detail>("view.transaction", { id });
  const money = useMoney();
  // Gone (deleted here or elsewhere): the sheet closes.
  useEffect(() => {
    if (error && !data) onClose();
  }, [error]);
  const remove = async () => {
    try {
      const answer = await call<{ removed: boolean; toast?: never; undo?: string }>("removeTransaction", { id });
      if (answer.removed) showAnswer(answer, money);
      onClose();
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    }
  };
  return (
    <Dialog
      open
      title="Lançamento"
      onClose={onClose}
      footer={
        <div class="actions end">
          <button type="button" class="btn danger" onClick={() => void remove()}>
            Excluir
          </button>
          <button
            type="button"
            class="btn primary"
            onClick={() => openTransactionEditor({ id })}
          >
            Editar
          </button>
        </div>
      }
    >
      {data && (
        <div class="tx-detail">
          <p class="row-name">{data.transaction.description}</p>
          <p class={"big-amount" + (data.sign === "+" ? " tone-good" : data.sign ? "" : " muted")}>
            {data.sign ? data.sign + " " : ""}
            {money(data.amount)}
          </p>
          <p>
            <span class={"badge-pill" + (data.badge.tone ? " tone-" + data.badge.tone : "")}>{data.badge.text}</span>
            {data.badge.hint && <span class="muted small"> {data.badge.hint}</span>}
          </p>
          <dl class="detail-rows">
            {data.rows.map((r) => (
              <div key={r.label}>
                <dt>{r.label}</dt>
                <dd>{r.value}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
    </Dialog>
  );
}
