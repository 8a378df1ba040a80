// The debts page ("/dividas"): the featured loan with its schedule and contract, the other debts, the
// warning about debts that only grow, and the payoff simulator. Every figure comes from the engine.
import { useState } from "preact/hooks";
import { ChevronLeft, Plus } from "lucide-preact";
import { useToday, useView } from "../../ui/data";
import { Card, EmptyState, PageHeader } from "../../ui/controls";
import { Mark, type MarkData } from "../../ui/mark";
import { Segments, useMoney, type Segment } from "../../ui/money";
import { useWide } from "../../ui/media";
import { MoneyInput } from "../../ui/money_input";
import { Chart } from "../../ui/chart";
import { DebtEditor, type DebtRecord } from "./debt_editor";
import type { PageProps } from "../../shell/routes";

interface Featured {
  id: string;
  name: string;
  mark: MarkData;
  line: Segment[];
  balanceLabel: string;
  balance: number;
  overdue: boolean;
  segments: boolean[];
  progressLine: Segment[];
  scheduleTitle: Segment[];
  schedule: { n: number; due: string; status: string; kind: string; amount: number }[];
  contract: { contract: number | null; totalLabel: string; total: number; interest: number | null; rate: string; dueDay: string; yearlyNote: string | null } | null;
}

interface DebtsView {
  owed: number;
  canSimulate: boolean;
  featured: Featured | null;
  othersTitle: string;
  others: { id: string; name: string; overdue: boolean; balance: number }[];
  totalLabel: string;
  warning: string | null;
  debts: { record: DebtRecord & { id: string }; linked: boolean; billName: string | null }[];
  institutions: { id: string; name: string }[];
}

interface PayoffView {
  cards: { key: string; title: string; text: string; payoff: string; interest: number | null; order: { text: string; month: string }[]; recommended: boolean; chip: string | null }[];
  insideNote: string | null;
  minimumNote: Segment[] | null;
  chart: { labels: string[]; series: { label: string; values: (number | null)[] }[] };
}

const NEW_DEBT: DebtRecord = { name: "", balance: 0, monthlyRate: 2, minPayment: 0 };

function PayoffSimulator() {
  const money = useMoney();
  const [extra, setExtra] = useState(200);
  const { data: p } = useView<PayoffView>("view.debtPayoff", { extra });
  return (
    <Card title="Simulador de quitação" subtitle="Quanto você consegue pagar a mais por mês além dos mínimos?" class="payoff" >
      <div class="field narrow" id="simulador">
        <label for="payoff-extra">Valor extra por mês</label>
        <MoneyInput id="payoff-extra" value={extra} onChange={setExtra} />
      </div>
      {p && (
        <>
          <div class="payoff-cards">
            {p.cards.map((c) => (
              <section key={c.key} class={"payoff-card" + (c.recommended ? " recommended" : "")} aria-label={c.title + (c.recommended ? " (recomendada)" : "")}>
                <header>
                  <h3>{c.title}</h3>
                  {c.chip && <span class="chip">{c.chip}</span>}
                </header>
                <p class="muted small">{c.text}</p>
                <dl class="payoff-figures">
                  <div>
                    <dt>Quitação</dt>
                    <dd>{c.payoff}</dd>
                  </div>
                  <div>
                    <dt>Juros pagos</dt>
                    <dd>{c.interest === null ? "Sem fim" : money(c.interest)}</dd>
                  </div>
                </dl>
                <ol class="payoff-order">
                  {c.order.map((o, i) => (
                    <li key={i}>
                      <span>{o.text}</span>
                      <span class="muted">{o.month}</span>
                    </li>
                  ))}
                </ol>
              </section>
            ))}
          </div>
          {p.insideNote && <p class="muted small">{p.insideNote}</p>}
          {p.minimumNote && (
            <p class="note">
              <Segments parts={p.minimumNote} />
            </p>
          )}
          <Chart
            kind="line"
            title="Saldo total das dívidas por mês: avalanche, bola de neve e só o mínimo"
            labels={p.chart.labels}
            labelHeading="Mês"
            series={p.chart.series.map((s, i) => ({ label: s.label, values: s.values, dashed: i === 2, colour: i === 2 ? 4 : i }))}
            height={240}
            summary={p.cards.map((c) => `${c.title}: ${c.payoff}`).join("; ") + "."}
          />
        </>
      )}
    </Card>
  );
}

export default function DebtsPage(_: PageProps) {
  const money = useMoney();
  const wide = useWide();
  const today = useToday();
  const { data: v, error } = useView<DebtsView>("view.debts");
  const [editing, setEditing] = useState<{ record: DebtRecord; linked: boolean; billName: string | null } | null>(null);
  if (error && !v) return (
      <section class="page" data-route="/dividas">
        <p class="field-error">{error}</p>
      </section>
    );
  if (!v) return <section class="page loading" data-route="/dividas" aria-busy="true" />;
  const f = v.featured;
  const edit = (id: string) => {
    const d = v.debts.find((x) => x.record.id === id);
    if (d) setEditing({ record: d.record, linked: d.linked, billName: d.billName });
  };
  return (
    <section class="page wealth debts" data-route="/dividas">
      {!wide && (
        <a class="back-link" href="#/">
          <ChevronLeft size={16} aria-hidden="true" /> Voltar para o início
        </a>
      )}
      <PageHeader
        title="Empréstimos e dívidas"
        back={false}
        actions={
          <>
            {f && (
              <button class="btn" onClick={() => edit(f.id)}>
                Editar
              </button>
            )}
            <button class="btn primary" onClick={() => setEditing({ record: NEW_DEBT, linked: true, billName: null })}>
              <Plus size={16} aria-hidden="true" /> Nova dívida
            </button>
          </>
        }
      />
      <section class="card debt-hero">
        {f ? (
          <>
            <div class="debt-hero-head">
              <Mark mark={f.mark} size={40} />
              <div>
                <p class="muted small">
                  <Segments parts={f.line} />
                </p>
                <h2>{f.name}</h2>
              </div>
            </div>
            <p class="muted">{f.balanceLabel}</p>
            <p class={"debt-balance" + (f.overdue ? " alert" : "")}>
              {money(f.balance)}
            </p>
            {f.segments.length > 0 && (
              <div class="segment-bar" aria-hidden="true">
                {f.segments.map((paid, i) => (
                  <span key={i} class={paid ? "on" : ""} />
                ))}
              </div>
            )}
            <p class="muted">
              <Segments parts={f.progressLine} />
            </p>
          </>
        ) : (
          <>
            <h2>Empréstimos e dívidas</h2>
            <p class="muted">Quanto você deve</p>
            <p class="debt-balance">
              {money(v.owed)}
            </p>
          </>
        )}
        <div class="actions">
          <button class="btn" disabled={!v.canSimulate} onClick={() => document.getElementById("simulador")?.scrollIntoView({ block: "start" })}>
            Simular quitação
          </button>
          <button class="btn" disabled title="Ainda não disponível">
            Antecipar parcelas
          </button>
        </div>
      </section>
      <div class="two-col wealth-cols">
        {f && (
          <Card title={undefined} class="schedule">
            <h2 class="card-title">
              <Segments parts={f.scheduleTitle} />
            </h2>
            {f.schedule.length === 0 ? (
              <EmptyState
                text="Datas das parcelas não informadas."
                action={
                  <button class="btn" onClick={() => edit(f.id)}>
                    Informar contrato
                  </button>
                }
              />
            ) : (
              <ol class="rows schedule-rows">
                {f.schedule.map((s) => (
                  <li key={s.n} class={"schedule-row " + s.kind}>
                    <span class="schedule-n">{s.n}</span>
                    <span class="row-main">
                      <span class="row-name">{s.due}</span>
                      <span class="row-sub">{s.status}</span>
                    </span>
                    <span class="row-amount">{money(s.amount)}</span>
                  </li>
                ))}
              </ol>
            )}
          </Card>
        )}
        <div class="stack">
          {f?.contract && (
            <Card title="Contrato">
              <dl class="contract-list">
                {f.contract.contract !== null && (
                  <div>
                    <dt>Valor contratado</dt>
                    <dd>{money(f.contract.contract)}</dd>
                  </div>
                )}
                <div>
                  <dt>{f.contract.totalLabel}</dt>
                  <dd>{money(f.contract.total)}</dd>
                </div>
                {f.contract.interest !== null && (
                  <div>
                    <dt>Juros no total</dt>
                    <dd class="alert">{money(f.contract.interest)}</dd>
                  </div>
                )}
                <div>
                  <dt>Taxa</dt>
                  <dd>{f.contract.rate}</dd>
                </div>
                <div>
                  <dt>Vencimento</dt>
                  <dd>{f.contract.dueDay}</dd>
                </div>
              </dl>
              {f.contract.yearlyNote && <p class="muted small">{f.contract.yearlyNote}</p>}
            </Card>
          )}
          <Card title={v.othersTitle}>
            {v.others.length === 0 && !f ? (
              <p class="muted">Nenhuma dívida em aberto. Cadastre empréstimos, financiamentos e dívidas com pessoas em Nova dívida.</p>
            ) : (
              <ul class="rows">
                {v.others.map((o) => (
                  <li key={o.id} class="wealth-row">
                    <button class="row-main row-button" onClick={() => edit(o.id)}>
                      <span class="row-name">{o.name}</span>
                      {o.overdue && <span class="row-sub alert">parcela atrasada</span>}
                    </button>
                    <span class="row-amount">{money(o.balance)}</span>
                  </li>
                ))}
                <li class="wealth-row total-row">
                  <span class="row-main">
                    <span class="row-name">{v.totalLabel}</span>
                  </span>
                  <span class="row-amount">{money(v.owed)}</span>
                </li>
              </ul>
            )}
            {v.warning && (
              <p class="banner warn" role="note">
                {v.warning}
              </p>
            )}
          </Card>
        </div>
      </div>
      {v.canSimulate && <PayoffSimulator />}
      {editing && today && <DebtEditor debt={editing.record} linked={editing.linked} billName={editing.billName} institutions={v.institutions} today={today} onClose={() => setEditing(null)} />}
    </section>
  );
}
