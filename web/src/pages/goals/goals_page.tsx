// The goals page ("/metas"): the goals with what each needs per month (the emergency reserve last),
// the investments' total, and the reserve with the size the household's expenses suggest. Every figure
// and text comes from view.goals.
import { useState } from "preact/hooks";
import { ChevronLeft, Plus } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { useView } from "../../ui/data";
import { Segments, useMoney } from "../../ui/money";
import { Card, ProgressBar } from "../../ui/controls";
import { Mark, iconFor } from "../../ui/mark";
import { NumberInput } from "../../ui/number_input";
import { toast } from "../../ui/toast";
import type { PageProps } from "../../shell/routes";
import { runAction } from "../income/page_action";
import { GoalEditor } from "./goal_editor";
import { MoveDialog } from "./move_dialog";
import type { GoalCardView, GoalRecord, GoalsView } from "./goal_types";

type Open = { kind: "edit"; record: GoalRecord } | { kind: "move"; goal: GoalCardView } | null;

function GoalCard({ goal, onEdit, onMove }: { goal: GoalCardView; onEdit: () => void; onMove: () => void }) {
  const money = useMoney();
  const Icon = iconFor(goal.icon);
  return (
    <li class={"card goal-card" + (goal.reserve ? " reserve" : "")} data-id={goal.id}>
      <div class="goal-head-row">
        <span class="mark icon" style={{ background: goal.color }} aria-hidden="true">
          <Icon size={18} />
        </span>
        <h3 class="row-name">{goal.name}</h3>
        <span class={"level " + goal.badge.tone}>{goal.badge.text}</span>
      </div>
      <div class="bar-line">
        <span class="saved">{money(goal.saved)}</span>
        <span class="muted small">
          <Segments parts={goal.targetLine} />
        </span>
      </div>
      <ProgressBar value={goal.pct} label={goal.barLabel} colour={goal.color} />
      <div class={"goal-status small" + (goal.status.kind === "passed" ? " tone-warn" : "")}>
        {goal.status.kind === "monthly" && (
          <>
            <span class="muted">{goal.status.label}</span>
            <strong>{money(goal.status.value ?? 0)}</strong>
          </>
        )}
        <span class={goal.status.kind === "done" ? "tone-good" : goal.status.kind === "monthly" ? "muted" : ""}>
          <Segments parts={goal.status.parts} />
        </span>
      </div>
      <div class="actions">
        {goal.canSetDeadline && (
          <button class="btn small outline" onClick={onEdit}>
            Definir prazo
          </button>
        )}
        <button class="btn small primary" onClick={onMove}>
          Movimentar
        </button>
        <button class="btn small ghost" onClick={onEdit} aria-label={"Editar " + goal.name}>
          Editar
        </button>
        <button class="btn small ghost" aria-label={"Excluir " + goal.name} onClick={() => void runAction("removeWithUndo", { collection: "goals", id: goal.id })}>
          Excluir
        </button>
      </div>
    </li>
  );
}

function ReserveCard({ view, onCreate }: { view: GoalsView; onCreate: (draft: GoalRecord) => void }) {
  const money = useMoney();
  const r = view.reserve;
  const setMonths = (months: number) => void call("setEmergencyMonths", { months }).catch((e: Error) => toast(e.message, "error"));
  return (
    <Card title="Reserva de emergência">
      <p>
        <Segments parts={r.averageLine} />
      </p>
      <div class="field">
        <label for="reserve-months">Meses de cobertura</label>
        <NumberInput id="reserve-months" value={r.months} min={1} max={24} onChange={(v) => v >= 1 && setMonths(v)} />
      </div>
      <p>{r.suggested !== null ? "Alvo sugerido: " + money(r.suggested) : "Lance suas despesas para o app sugerir um alvo."}</p>
      <p class="muted small">CLT costuma usar 6 meses; autônomo ou renda variável, 12.</p>
      <div class="actions">
        {r.useSuggested && (
          <button class="btn small primary" onClick={() => void runAction("useSuggestedTarget", {})}>
            Usar alvo sugerido
          </button>
        )}
        {r.draft && (
          <button class="btn small primary" onClick={() => onCreate(r.draft!)}>
            Criar reserva
          </button>
        )}
      </div>
    </Card>
  );
}

export default function GoalsPage(_: PageProps) {
  const money = useMoney();
  const { data: view } = useView<GoalsView>("view.goals");
  const [open, setOpen] = useState<Open>(null);
  if (!view) return <section class="page loading" data-route="/metas" aria-busy="true" />;
  return (
    <section class="page goals-page" data-route="/metas">
      <header class="band goals-head">
        <a class="back-link only-small band-link" href="#/mais">
          <ChevronLeft size={16} aria-hidden="true" /> Voltar para Mais
        </a>
        <h1 class="page-title">Metas e investimentos</h1>
        <p class="band-label">Guardado nas metas</p>
        <p class="big-money goals-saved">
          <small>R$</small> {money.bare(view.saved)}
        </p>
        <p class="band-line">
          <Segments parts={view.summary} />
        </p>
      </header>
      {view.duplicateNote && (
        <div class="banner warn" role="note">
          <p>{view.duplicateNote}</p>
        </div>
      )}
      <div class="section-head">
        <h2>Metas</h2>
        <button class="btn primary small" onClick={() => setOpen({ kind: "edit", record: view.draft })}>
          <Plus size={16} aria-hidden="true" /> Nova meta
        </button>
      </div>
      {view.cards.length > 0 && (
        <ul class="goal-list">
          {view.cards.map((g) => (
            <GoalCard key={g.id} goal={g} onEdit={() => setOpen({ kind: "edit", record: g.record })} onMove={() => setOpen({ kind: "move", goal: g })} />
          ))}
        </ul>
      )}
      <div class="plan-sections">
        <Card title="Investimentos" subtitle={"Total investido " + money(view.investments.total)}>
          {view.investments.rows.length === 0 ? (
            <p class="muted">Nenhum investimento cadastrado.</p>
          ) : (
            <ul class="rows">
              {view.investments.rows.map((i) => (
                <li key={i.id} class="investment-row">
                  <Mark mark={i.mark} />
                  <div class="row-main">
                    <span class="row-name">{i.name}</span>
                    <span class="row-sub">{i.source}</span>
                  </div>
                  <div class="row-side">
                    <span class="row-amount">{money(i.balance)}</span>
                    <span class="row-status">saldo</span>
                  </div>
                </li>
              ))}
            </ul>
          )}
          <div class="links actions">
            <a class="link" href="#/investimentos">
              Ver investimentos
            </a>
            <a class="link" href="#/open-finance">
              Gerenciar bancos conectados
            </a>
          </div>
        </Card>
        <ReserveCard view={view} onCreate={(record) => setOpen({ kind: "edit", record })} />
      </div>
      {open?.kind === "edit" && <GoalEditor record={open.record} onClose={() => setOpen(null)} />}
      {open?.kind === "move" && <MoveDialog goal={open.goal} onClose={() => setOpen(null)} />}
    </section>
  );
}
