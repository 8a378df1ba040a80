// The purchases page ("/parcelas"): what the installment plans still cost, what falls in the month, the
// open plans by whose card carried them, the finished ones, the plan sheet and editor, and the
// "Posso parcelar?" simulator. "?novo" opens the editor on a new plan. Every figure comes from the engine.
import { useContext, useEffect, useState } from "preact/hooks";
import { ChevronLeft, Plus } from "lucide-preact";
import { useView } from "../../ui/data";
import { Card, EmptyState, PageHeader, ProgressBar } from "../../ui/controls";
import { Mark } from "../../ui/mark";
import { Segments, useMoney } from "../../ui/money";
import { useWide } from "../../ui/media";
import { useViewedMonth } from "../../shell/month_state";
import { MonthSwitcher } from "../../shell/month_switcher";
import { NavContext } from "../../shell/nav_view";
import { navigate } from "../../shell/router";
import type { PageProps } from "../../shell/routes";
import { PurchaseDetailSheet } from "./purchase_detail";
import { PurchaseEditor, type EditorRequest } from "./purchase_editor";
import { SimulatorDialog } from "./simulator_dialog";
import type { PlanCard, PurchasesView } from "./purchases_view";
import "./purchases.css";

// "?novo" is taken off the address before the editor opens; the page may be mounted anew meanwhile.
let newOnArrival = false;
function takeNewOnArrival(): boolean {
  const was = newOnArrival;
  newOnArrival = false;
  return was;
}

function OpenPlan({ plan, owner, onOpen }: { plan: PlanCard; owner: boolean; onOpen: () => void }) {
  const money = useMoney();
  return (
    <li class="plan-card">
      <button type="button" class="plan-open" onClick={onOpen}>
        <span class="plan-head">
          <Mark mark={plan.mark} />
          <span class="row-main">
            <span class="row-name">{plan.name}</span>
            <span class="row-sub">{plan.line}</span>
          </span>
          <span class="row-side">
            <span class="row-amount">{money(plan.value)}</span>
            <span class="row-status">valor da parcela</span>
          </span>
        </span>
        <span class="plan-where">
          <strong>{plan.position}</strong> · {plan.where}
        </span>
        <ProgressBar value={plan.count ? (plan.paid / plan.count) * 100 : 0} label={plan.barLabel} colour={owner ? "var(--warn)" : undefined} />
        <span class="plan-figures">
          <span>
            <span class="muted small block">Total da compra</span>
            {money(plan.total)}
          </span>
          <span>
            <span class="muted small block">Falta pagar</span>
            {money(plan.remaining)}
          </span>
        </span>
        {plan.note && <span class="muted small block">{plan.note}</span>}
      </button>
    </li>
  );
}

export default function PurchasesPage({ params }: PageProps) {
  const month = useViewedMonth();
  const money = useMoney();
  const wide = useWide();
  const nav = useContext(NavContext)!;
  const { data: v, error } = useView<PurchasesView>("view.purchases", month ? { month } : {});
  const [tab, setTab] = useState("");
  const [detail, setDetail] = useState<string | null>(null);
  const [editor, setEditor] = useState<EditorRequest | null>(() => (takeNewOnArrival() ? {} : null));
  const [simulating, setSimulating] = useState(false);
  useEffect(() => {
    if (params.novo !== undefined) {
      newOnArrival = true;
      navigate("/parcelas", { replace: true });
    } else if (takeNewOnArrival()) {
      setEditor({});
    }
  }, [params.novo]);
  if (error && !v)
    return (
      <section class="page" data-route="/parcelas">
        <p class="field-error">{error}</p>
      </section>
    );
  if (!v) return <section class="page loading" data-route="/parcelas" aria-busy="true" />;
  const current = v.tabs.find((t) => t.owner === tab) ?? v.tabs[0];
  const owners = v.tabs.length > 1;
  return (
    <section class="page purchases" data-route="/parcelas">
      {!wide && (
        <a class="back-link" href="#/mais">
          <ChevronLeft size={16} aria-hidden="true" /> Voltar
        </a>
      )}
      <div class="page-head">
        <PageHeader
          title="Compras parceladas"
          back={false}
          actions={
            <>
              <button type="button" class="btn" onClick={() => setSimulating(true)}>
                Posso parcelar?
              </button>
              <button type="button" class="btn primary" onClick={() => setEditor({})}>
                <Plus size={16} aria-hidden="true" /> Nova compra
              </button>
            </>
          }
        />
        {!wide && <MonthSwitcher month={nav.month} compact pill />}
      </div>

      <section class="card purchases-hero">
        <p class="muted">Total a pagar nas parcelas</p>
        {/* The currency symbol is drawn apart; what is read is the whole amount. */}
        <p class="purchases-total">
          <span class="sr-only">{money(v.total)}</span>
          <small aria-hidden="true">R$</small>
          <span aria-hidden="true">{money.bare(v.total)}</span>
        </p>
        <p class="muted small">{current.note}</p>
        <div class="stats">
          {v.tiles.map((t) => (
            <div key={t.label} class="stat">
              <span class="stat-label">{t.label}</span>
              <span class="stat-value">
                {money(t.amount)}
              </span>
              <span class="stat-hint">{t.hint}</span>
            </div>
          ))}
        </div>
      </section>

      {owners && (
        <div class="owner-tabs" role="tablist" aria-label="De quem é o cartão">
          {v.tabs.map((t) => (
            <button key={t.owner} type="button" role="tab" aria-selected={t.owner === current.owner} class={"kind-button" + (t.owner === current.owner ? " on" : "")} onClick={() => setTab(t.owner)}>
              {t.label}
            </button>
          ))}
        </div>
      )}

      <Card title={current.title}>
        {current.open.length === 0 ? (
          <EmptyState text="Nenhuma compra parcelada em aberto aqui. Lance uma em Nova compra." />
        ) : (
          <ul class="plan-list">
            {current.open.map((p) => (
              <OpenPlan key={p.id} plan={p} owner={current.owner !== ""} onOpen={() => setDetail(p.id)} />
            ))}
          </ul>
        )}
      </Card>

      {current.finished.length > 0 && (
        <Card title="Quitadas">
          <ul class="rows">
            {current.finished.map((f) => (
              <li key={f.id} class="wealth-row">
                <button type="button" class="row-main row-button" onClick={() => setDetail(f.id)}>
                  <span class="row-name">{f.name}</span>
                  <span class="row-sub">
                    {[f.owner, f.countText, f.paidOff].filter(Boolean).join(" · ")}
                  </span>
                </button>
                <span class="row-amount">
                  <Segments parts={f.times} />
                </span>
              </li>
            ))}
          </ul>
        </Card>
      )}
      <p class="muted small">{v.footNote}</p>

      {detail && (
        <PurchaseDetailSheet
          id={detail}
          month={v.month}
          onClose={() => setDetail(null)}
          onEdit={() => {
            setEditor({ id: detail });
            setDetail(null);
          }}
        />
      )}
      {simulating && (
        <SimulatorDialog
          cards={v.cards}
          onClose={() => setSimulating(false)}
          onRegister={(draft) => {
            setSimulating(false);
            setEditor({ draft });
          }}
        />
      )}
      {editor && <PurchaseEditor request={editor} onClose={() => setEditor(null)} />}
    </section>
  );
}
