// The budget page ("/orcamento"): the viewed month's money against the three-part split, the cushion
// ("folga") and the category limits. "#/orcamento?secao=limites" (or "#/orcamento#limites") scrolls to
// that section once the page shows. Every figure and text comes from view.budget.
import { useEffect, useState } from "preact/hooks";
import { ChevronLeft, Trash2 } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { useView } from "../../ui/data";
import { Segments, useMoney, type Segment } from "../../ui/money";
import { Card, ProgressBar } from "../../ui/controls";
import { MoneyInput } from "../../ui/money_input";
import { Select } from "../../ui/select";
import { iconFor } from "../../ui/mark";
import { toast } from "../../ui/toast";
import { useViewedMonth } from "../../shell/month_state";
import type { PageProps } from "../../shell/routes";
import { runAction } from "../income/page_action";
import { InlineMoney } from "./inline_money";
import { SplitDialog, type SplitView } from "./split_dialog";

interface GroupView {
  key: string;
  label: string;
  pctText: string;
  text: string;
  spent: number;
  spentCaption: string;
  limitLine: Segment[];
  over: boolean;
  lines: { name: string; value: number }[];
}
interface LimitRow {
  category: string;
  name: string;
  icon: string;
  color: string;
  level: "ok" | "near" | "over";
  badge: string;
  ratio: number;
  limit: number;
  line: Segment[];
}
interface BudgetView extends SplitView {
  month: string;
  title: string;
  text: string;
  incomeLabel: string;
  income: number | null;
  spentLabel: string;
  spentSoFar: number;
  notice: { title: string; text: string; link: string } | null;
  groups: GroupView[];
  cushion: { value: number; line: Segment[] };
  limits: { rows: LimitRow[]; options: { id: string; name: string; hasLimit: boolean }[]; defaultCategory: string | null };
  note: Segment[];
}

/** Any failure of a settings save is told; the view follows the engine's change event. */
async function save(op: string, args: Record<string, unknown>): Promise<void> {
  try {
    await call(op, args);
  } catch (e) {
    toast(e instanceof Error ? e.message : String(e), "error");
  }
}

function AddLimit({ limits }: { limits: BudgetView["limits"] }) {
  const [category, setCategory] = useState(limits.defaultCategory ?? "");
  const [amount, setAmount] = useState(0);
  useEffect(() => setCategory(limits.defaultCategory ?? ""), [limits.defaultCategory]);
  const has = limits.options.find((o) => o.id === category)?.hasLimit ?? false;
  const can = category !== "" && amount > 0;
  const add = async () => {
    if (!can) return;
    await save("setCategoryLimit", { category, limit: amount });
    setAmount(0);
  };
  return (
    <div class="add-limit">
      <div class="field">
        <label for="limit-category">Categoria</label>
        <Select id="limit-category" value={category} onChange={setCategory} options={limits.options.map((o) => ({ value: o.id, label: o.name }))} />
      </div>
      <div class="field">
        <label for="limit-amount">Limite no mês</label>
        <MoneyInput id="limit-amount" value={amount} onChange={setAmount} onEnter={() => void add()} />
      </div>
      <button class="btn primary" disabled={!can} onClick={() => void add()}>
        {has ? "Trocar" : "Adicionar"}
      </button>
    </div>
  );
}

export default function BudgetPage({ params }: PageProps) {
  const month = useViewedMonth();
  const money = useMoney();
  const { data: view } = useView<BudgetView>("view.budget", month ? { month } : {});
  const [splitOpen, setSplitOpen] = useState(false);
  const section = params.secao;
  const shown = !!view;
  useEffect(() => {
    if (!shown || (section !== "limites" && section !== "folga")) return;
    const t = setTimeout(() => document.getElementById(section)?.scrollIntoView({ block: "start" }), 60);
    return () => clearTimeout(t);
  }, [shown, section]);
  if (!view) return <section class="page loading" data-route="/orcamento" aria-busy="true" />;
  return (
    <section class="page budget" data-route="/orcamento">
      <header class="budget-head">
        <a class="back-link only-small" href="#/mais">
          <ChevronLeft size={16} aria-hidden="true" /> Voltar para Mais
        </a>
        <h1>{view.title}</h1>
        <p>{view.text}</p>
        <div class="budget-figures">
          <div>
            <span>{view.incomeLabel}</span>
            <strong>{view.income === null ? "não lançada" : money(view.income)}</strong>
          </div>
          <div>
            <span>{view.spentLabel}</span>
            <strong>{money(view.spentSoFar)}</strong>
          </div>
        </div>
      </header>
      {view.notice && (
        <div class="banner warn">
          <div>
            <p>
              <strong>{view.notice.title}</strong>
            </p>
            <p>{view.notice.text}</p>
          </div>
          <a class="btn small" href="#/renda">
            {view.notice.link}
          </a>
        </div>
      )}
      <div class="section-head">
        <h2>Para onde foi o dinheiro</h2>
        <button class="btn small" onClick={() => setSplitOpen(true)}>
          Mudar a divisão
        </button>
      </div>
      <div class="group-cards">
        {view.groups.map((g) => (
          <section key={g.key} class="card group-card" data-group={g.key}>
            <h3>{g.label}</h3>
            <p class="tag">{g.pctText}</p>
            <p class="muted small">{g.text}</p>
            <p class="group-spent">{money(g.spent)}</p>
            <p class="muted small">{g.spentCaption}</p>
            <p class={"small limit-line" + (g.over ? " over" : "")}>
              <Segments parts={g.limitLine} />
            </p>
            {g.lines.length > 0 && (
              <ul class="group-lines">
                {g.lines.map((l) => (
                  <li key={l.name}>
                    <span>{l.name}</span>
                    <span class="row-amount">{money(l.value)}</span>
                  </li>
                ))}
              </ul>
            )}
            {g.key === "futuro" && (
              <a class="link" href="#/metas">
                Ver metas e investimentos
              </a>
            )}
          </section>
        ))}
      </div>
      <div class="plan-sections">
        <Card title="Quanto posso gastar por dia" subtitle="Quanto quer guardar no fim do mês. O valor de cada dia no Início já desconta essa folga." class="anchor-card">
          <div id="folga" class="field">
            <label for="cushion-value">Folga no fim do mês</label>
            <InlineMoney id="cushion-value" label="Folga no fim do mês" value={view.cushion.value} zeroAllowed onSave={(value) => void save("setSpendCushion", { value })} />
          </div>
          <p class="cushion-line">
            <Segments parts={view.cushion.line} />
          </p>
        </Card>
        <section class="card anchor-card" id="limites">
          <header class="card-head">
            <div>
              <h2>Limites por categoria</h2>
              <p class="muted small">Avisa quando a categoria chega a 80% do limite no mês e quando passa. Conta o que já saiu: lançamentos e as contas e parcelas pagas ou vencidas.</p>
            </div>
          </header>
          {view.limits.rows.length === 0 ? (
            <p class="muted">Nenhum limite ainda. Escolha uma categoria, como Lazer ou Delivery, e quanto quer gastar nela no mês.</p>
          ) : (
            <ul class="limit-list">
              {view.limits.rows.map((r) => {
                const Icon = iconFor(r.icon);
                return (
                  <li key={r.category} class="limit-row" data-category={r.category}>
                    <div class="limit-top">
                      <span class="mark icon small" style={{ background: r.color }} aria-hidden="true">
                        <Icon size={16} />
                      </span>
                      <span class="row-name">{r.name}</span>
                      <span class={"level " + r.level}>{r.badge}</span>
                      <button class="icon-btn" aria-label={"Tirar o limite de " + r.name} title={"Tirar o limite de " + r.name} onClick={() => void runAction("removeCategoryLimit", { category: r.category })}>
                        <Trash2 size={16} aria-hidden="true" />
                      </button>
                    </div>
                    <ProgressBar value={r.ratio * 100} label={r.name} colour={r.level === "over" ? "var(--bad)" : r.level === "near" ? "var(--warn)" : "var(--good)"} />
                    <div class="limit-top">
                      <span class="small row-name">
                        <Segments parts={r.line} />
                      </span>
                      <InlineMoney label={"Limite de " + r.name} value={r.limit} zeroAllowed={false} onSave={(limit) => void save("setCategoryLimit", { category: r.category, limit })} />
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
          <AddLimit limits={view.limits} />
        </section>
      </div>
      <p class="muted small closing-note">
        <Segments parts={view.note} />
      </p>
      {splitOpen && <SplitDialog view={view} onClose={() => setSplitOpen(false)} />}
    </section>
  );
}
