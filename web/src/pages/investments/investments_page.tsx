// The investments page ("/investimentos"): the portfolio with its figures, rows and the pie by kind, and
// the compound-interest simulator. Every figure comes from the engine.
import { useState } from "preact/hooks";
import { PiggyBank, Pencil, Plus, Trash2 } from "lucide-preact";
import { useToday, useView } from "../../ui/data";
import { Card, EmptyState, PageHeader, Segmented, Stat } from "../../ui/controls";
import { Mark, type MarkData } from "../../ui/mark";
import { Segments, useMoney, type Segment } from "../../ui/money";
import { confirmDialog } from "../../ui/confirm";
import { Chart } from "../../ui/chart";
import { toast } from "../../ui/toast";
import { runAction, failure } from "./action";
import { ContributionDialog, InvestmentEditor, NEW_INVESTMENT, type InvestmentDraft } from "./investment_dialogs";
import { Simulator } from "./simulator";
import type { PageProps } from "../../shell/routes";

export interface InvestmentRow {
  id: string;
  name: string;
  kind: string;
  line: Segment[];
  balance: number;
  annualRate: number;
  planned: number;
  institutionId: string;
  color: string;
  share: string;
  linked: boolean;
  mark: MarkData;
  contributions: { id: string; date: string; dateText: string; amount: number }[];
}

export interface InvestmentsView {
  figures: { total: number; planned: number; averageRate: string; contributed: number };
  rows: InvestmentRow[];
  byKind: { labels: string[]; values: number[] };
  kinds: { key: string; label: string }[];
  institutions: { id: string; name: string }[];
  defaults: { initial: number; monthly: number; annualRate: number; years: number; inflation: number; growth: number; target: number };
}

type Editing = { draft: InvestmentDraft; linked: boolean } | null;

function Portfolio({ view, edit, contribute }: { view: InvestmentsView; edit: (row: InvestmentRow | null) => void; contribute: (row: InvestmentRow) => void }) {
  const money = useMoney();
  const f = view.figures;
  const remove = async (row: InvestmentRow) => {
    const ok = await confirmDialog(`Excluir "${row.name}"?`, { text: "O saldo e os aportes registrados saem dos relatórios. Você ainda pode desfazer logo em seguida.", confirmLabel: "Excluir", danger: true });
    if (!ok) return;
    try {
      await runAction("removeWithUndo", { collection: "investments", id: row.id }, money);
    } catch (e) {
      toast(failure(e).message, "error");
    }
  };
  return (
    <>
      <div class="stats">
        <Stat label="Patrimônio investido" value={money(f.total)} />
        <Stat label="Aporte mensal planejado" value={money(f.planned)} />
        <Stat label="Rentabilidade média" value={f.averageRate} hint="Ponderada pelo saldo" />
        <Stat label="Aportes registrados" value={money(f.contributed)} />
      </div>
      <div class="two-col wealth-cols">
        <Card title="Carteira">
          {view.rows.length === 0 ? (
            <EmptyState
              title="Nenhum investimento"
              text="Cadastre CDBs, Tesouro, ações, FIIs ou cripto com o saldo e a rentabilidade esperada."
              action={
                <button class="btn primary" onClick={() => edit(null)}>
                  Cadastrar investimento
                </button>
              }
            />
          ) : (
            <ul class="rows">
              {view.rows.map((row) => (
                <li key={row.id} class="wealth-row">
                  <Mark mark={row.mark} />
                  <button class="row-main row-button" onClick={() => edit(row)}>
                    <span class="row-name">{row.name}</span>
                    <span class="row-sub">
                      <Segments parts={row.line} />
                    </span>
                  </button>
                  <span class="row-side">
                    <span class="row-amount">{money(row.balance)}</span>
                    <span class="row-status">{row.share}</span>
                  </span>
                  <span class="row-actions">
                    <button class="btn small" aria-label={"Registrar aporte em " + row.name} onClick={() => contribute(row)}>
                      <Plus size={14} aria-hidden="true" /> Aporte
                    </button>
                    <button class="icon-btn" aria-label={"Editar " + row.name} title="Editar" onClick={() => edit(row)}>
                      <Pencil size={16} aria-hidden="true" />
                    </button>
                    <button class="icon-btn" aria-label={"Excluir " + row.name} title="Excluir" onClick={() => void remove(row)}>
                      <Trash2 size={16} aria-hidden="true" />
                    </button>
                  </span>
                </li>
              ))}
            </ul>
          )}
        </Card>
        <Card title="Por tipo">
          {view.byKind.values.length === 0 ? (
            <EmptyState title="Sem investimentos" text="O gráfico aparece quando houver saldo cadastrado." />
          ) : (
            <Chart
              kind="pie"
              title="Saldo investido por tipo"
              labels={view.byKind.labels}
              series={[{ label: "Saldo", values: view.byKind.values }]}
              labelHeading="Tipo"
              height={220}
              summary={`${view.byKind.labels.length} ${view.byKind.labels.length === 1 ? "tipo" : "tipos"} de investimento, ${money(f.total)} no total.`}
            />
          )}
        </Card>
      </div>
    </>
  );
}

export default function InvestmentsPage(_: PageProps) {
  const { data: view, error } = useView<InvestmentsView>("view.investments");
  const today = useToday();
  const [tab, setTab] = useState<"carteira" | "simulador">("carteira");
  const [editing, setEditing] = useState<Editing>(null);
  const [contributing, setContributing] = useState<InvestmentRow | null>(null);
  const edit = (row: InvestmentRow | null) =>
    setEditing(
      row
        ? { draft: { id: row.id, name: row.name, kind: row.kind, institutionId: row.institutionId, balance: row.balance, annualRate: row.annualRate, monthlyContribution: row.planned, color: row.color }, linked: row.linked }
        : { draft: NEW_INVESTMENT, linked: false },
    );
  if (error && !view) return (
      <section class="page" data-route="/investimentos">
        <p class="field-error">{error}</p>
      </section>
    );
  if (!view) return <section class="page loading" data-route="/investimentos" aria-busy="true" />;
  const current = contributing && view.rows.find((r) => r.id === contributing.id);
  return (
    <section class="page wealth" data-route="/investimentos">
      <PageHeader
        title="Investimentos"
        subtitle="Onde está investindo, quanto rende e onde pode chegar com juros compostos."
        actions={
          <button class="btn primary" onClick={() => edit(null)}>
            <PiggyBank size={16} aria-hidden="true" /> Investimento
          </button>
        }
      />
      <Segmented
        label="Visão"
        value={tab}
        onChange={setTab}
        options={[
          { value: "carteira", label: "Carteira" },
          { value: "simulador", label: "Simulador de juros" },
        ]}
      />
      {tab === "carteira" ? <Portfolio view={view} edit={edit} contribute={setContributing} /> : <Simulator defaults={view.defaults} />}
      {editing && <InvestmentEditor view={view} start={editing.draft} linked={editing.linked} onClose={() => setEditing(null)} />}
      {current && today && <ContributionDialog row={current} today={today} onClose={() => setContributing(null)} />}
    </section>
  );
}
