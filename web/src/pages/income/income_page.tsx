// The income page ("/renda"): each income with its deductions and net for the viewed month, marking it
// received, the month dialog and the income form. Every figure and text comes from view.income.
import { useState } from "preact/hooks";
import { Plus } from "lucide-preact";
import { useView } from "../../ui/data";
import { Segments, useMoney } from "../../ui/money";
import { Card, EmptyState, PageHeader, Stat } from "../../ui/controls";
import { Mark } from "../../ui/mark";
import { useViewedMonth } from "../../shell/month_state";
import type { PageProps } from "../../shell/routes";
import { runAction } from "./page_action";
import { IncomeForm } from "./income_form";
import { MonthDialog } from "./month_dialog";
import type { IncomeCardView, IncomeRecord, IncomeView } from "./income_types";

type Open = { kind: "form"; record: IncomeRecord } | { kind: "month"; card: IncomeCardView } | null;

function IncomeCard({ card, month, onEdit, onMonth }: { card: IncomeCardView; month: string; onEdit: () => void; onMonth: () => void }) {
  const money = useMoney();
  return (
    <li class={"income-card card" + (card.active ? "" : " faded")} data-id={card.id}>
      <div class="income-head">
        <Mark mark={card.mark} />
        <div class="row-main">
          <h2 class="row-name">{card.name}</h2>
          <span class="row-sub">{card.ruleLine}</span>
        </div>
      </div>
      <p class="muted small">
        {card.account ? (
          "Cai no " + card.account
        ) : card.editId ? (
          <button class="link-btn" onClick={onEdit}>
            Em qual banco cai?
          </button>
        ) : null}
      </p>
      <dl class="income-lines">
        <div>
          <dt>Bruto</dt>
          <dd>{money(card.gross)}</dd>
        </div>
        {card.deductions.map((d, i) => (
          <div key={i}>
            <dt>
              {d.name}
              {d.pct && <span class="muted"> ({d.pct})</span>}
            </dt>
            <dd>− {money(d.value)}</dd>
          </div>
        ))}
      </dl>
      {card.deductions.length === 0 && <p class="muted small">Sem descontos cadastrados.</p>}
      {card.thirteenthNote && <p class="muted small">{card.thirteenthNote}</p>}
      <div class="income-total">
        <span>{card.totalLabel}</span>
        <strong>{money(card.net)}</strong>
      </div>
      {card.overrideNote && (
        <p class={"small " + (card.overrideNote.tone === "warn" ? "tone-warn" : "muted")}>
          <Segments parts={card.overrideNote.parts} />
        </p>
      )}
      <div class="actions">
        {card.receive && (
          <button
            class={"btn small " + (card.receive.received ? "received" : "primary")}
            aria-label={card.receive.aria}
            aria-pressed={card.receive.received}
            onClick={() => void runAction("toggleIncomeReceived", { income: card.id, month })}
          >
            {card.receive.label}
          </button>
        )}
        <button class="btn small outline" onClick={onMonth}>
          Ajustar valor do mês
        </button>
        {card.editLabel && (
          <button class="btn small ghost" onClick={onEdit}>
            {card.editLabel}
          </button>
        )}
      </div>
      {card.thirteenthLine && (
        <p class={"small thirteenth-line " + (card.thirteenthLine.tone === "warn" ? "tone-warn" : "muted")}>
          <Segments parts={card.thirteenthLine.parts} />
        </p>
      )}
    </li>
  );
}

export default function IncomePage(_: PageProps) {
  const month = useViewedMonth();
  const money = useMoney();
  const { data: view } = useView<IncomeView>("view.income", month ? { month } : {});
  const [open, setOpen] = useState<Open>(null);
  if (!view) return <section class="page loading" data-route="/renda" aria-busy="true" />;
  const recordOf = (id: string | null) => view.cards.find((c) => c.id === id)?.record ?? null;
  const edit = (card: IncomeCardView) => {
    const record = recordOf(card.editId);
    if (record) setOpen({ kind: "form", record });
  };
  const create = () => setOpen({ kind: "form", record: view.draft });
  return (
    <section class="page income" data-route="/renda">
      <PageHeader
        title="Renda e descontos"
        subtitle={view.subtitle}
        actions={
          <button class="btn primary" onClick={create}>
            <Plus size={16} aria-hidden="true" /> Fonte de renda
          </button>
        }
      />
      <div class="stats">
        <Stat label="Líquido no mês" value={money(view.figures.net)} hint={"Bruto " + money(view.figures.gross)} tone="good" />
        <Stat label="Descontos" value={money(view.figures.deductions)} hint={view.figures.share ?? undefined} />
      </div>
      {view.empty ? (
        <Card>
          <EmptyState
            title="Nenhuma renda cadastrada"
            text="Adicione seu salário com os descontos (INSS, IR, plano de saúde…) para saber quanto realmente entra."
            action={
              <button class="btn primary" onClick={create}>
                Adicionar salário
              </button>
            }
          />
        </Card>
      ) : (
        <ul class="income-list">
          {view.cards.map((card) => (
            <IncomeCard key={card.id} card={card} month={view.month} onEdit={() => edit(card)} onMonth={() => setOpen({ kind: "month", card })} />
          ))}
        </ul>
      )}
      {open?.kind === "form" && (
        <IncomeForm
          record={open.record}
          month={view.month}
          types={view.employmentTypes}
          presets={view.deductionPresets}
          accounts={view.accounts}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "month" && <MonthDialog card={open.card} month={view.month} onClose={() => setOpen(null)} />}
    </section>
  );
}
