// The investment editor and the contribution dialog (with the latest contributions and their deletion).
import { useEffect, useState } from "preact/hooks";
import { Trash2 } from "lucide-preact";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Select } from "../../ui/select";
import { confirmDialog } from "../../ui/confirm";
import { useMoney } from "../../ui/money";
import { runAction, failure } from "./action";
import type { InvestmentRow, InvestmentsView } from "./investments_page";

export interface InvestmentDraft {
  id?: string;
  name: string;
  kind: string;
  institutionId: string;
  balance: number;
  annualRate: number;
  monthlyContribution: number;
  color: string;
}

export const NEW_INVESTMENT: InvestmentDraft = { name: "", kind: "renda-fixa", institutionId: "", balance: 0, annualRate: 12, monthlyContribution: 0, color: "#7fa58a" };

function FieldError({ text }: { text: string | null }) {
  return text ? (
    <span class="field-error" role="alert">
      {text}
    </span>
  ) : null;
}

export function InvestmentEditor({ view, start, linked, onClose }: { view: InvestmentsView; start: InvestmentDraft; linked: boolean; onClose: () => void }) {
  const money = useMoney();
  const [draft, setDraft] = useState(start);
  const [error, setError] = useState<{ message: string; field?: string } | null>(null);
  const dirty = JSON.stringify(draft) !== JSON.stringify(start);
  const set = (patch: Partial<InvestmentDraft>) => setDraft((d) => ({ ...d, ...patch }));
  useEffect(() => {
    if (error?.field) document.getElementById("inv-" + error.field)?.focus();
  }, [error]);
  const save = async () => {
    try {
      await runAction("saveInvestment", { investment: draft }, money);
      onClose();
    } catch (e) {
      setError(failure(e));
    }
  };
  const remove = async () => {
    if (!draft.id) return;
    const ok = await confirmDialog(`Excluir "${start.name}"?`, { text: "O saldo e os aportes registrados saem dos relatórios. Você ainda pode desfazer logo em seguida.", confirmLabel: "Excluir", danger: true });
    if (!ok) return;
    try {
      await runAction("removeWithUndo", { collection: "investments", id: draft.id }, money);
      onClose();
    } catch (e) {
      setError(failure(e));
    }
  };
  const err = (field: string) => (error && error.field === field ? error.message : null);
  return (
    <Dialog
      open
      onClose={onClose}
      dirty={dirty}
      title={start.id ? "Editar: " + start.name : "Novo investimento"}
      onSubmit={save}
      footer={
        <>
          {start.id && (
            <button class="btn danger" onClick={remove}>
              Excluir
            </button>
          )}
          <span class="spacer" />
          <button class="btn" onClick={onClose}>
            Cancelar
          </button>
          <button class="btn primary" onClick={save}>
            Salvar
          </button>
        </>
      }
    >
      <label class="field">
        Nome
        <input id="inv-name" value={draft.name} placeholder="Ex.: CDB Nubank 100% CDI, Tesouro IPCA 2035" aria-invalid={!!err("name")} onInput={(e) => set({ name: e.currentTarget.value })} />
        <FieldError text={err("name")} />
      </label>
      <div class="field">
        <label for="inv-kind">Tipo</label>
        <Select id="inv-kind" value={draft.kind} onChange={(kind) => set({ kind })} options={view.kinds.map((k) => ({ value: k.key, label: k.label }))} />
      </div>
      <div class="field">
        <label for="inv-institutionId">Onde está</label>
        <Select id="inv-institutionId" value={draft.institutionId} onChange={(institutionId) => set({ institutionId })} options={[{ value: "", label: "Não informar" }, ...view.institutions.map((i) => ({ value: i.id, label: i.name }))]} />
      </div>
      <div class="field">
        <label for="inv-balance">Saldo atual</label>
        <MoneyInput id="inv-balance" value={draft.balance} onChange={(balance) => set({ balance })} />
        {!linked && <span class="hint">Atualize de vez em quando (com o Open Finance, atualiza sozinho).</span>}
        <FieldError text={err("balance")} />
      </div>
      <div class="field">
        <label for="inv-annualRate">Rentabilidade esperada</label>
        <NumberInput id="inv-annualRate" value={draft.annualRate} onChange={(annualRate) => set({ annualRate })} step={0.1} suffix="% a.a." />
        <span class="hint">Ex.: CDI ~ 14% a.a.; IPCA+ 6% ~ 10% a.a.</span>
        <FieldError text={err("annualRate")} />
      </div>
      <div class="field">
        <label for="inv-monthlyContribution">Aporte mensal planejado</label>
        <MoneyInput id="inv-monthlyContribution" value={draft.monthlyContribution} onChange={(monthlyContribution) => set({ monthlyContribution })} />
      </div>
      <label class="field">
        Cor
        <input id="inv-color" type="color" value={draft.color} onInput={(e) => set({ color: e.currentTarget.value })} />
      </label>
      {error && !error.field && <p class="field-error" role="alert">{error.message}</p>}
    </Dialog>
  );
}

export function ContributionDialog({ row, today, onClose }: { row: InvestmentRow; today: string; onClose: () => void }) {
  const money = useMoney();
  const [amount, setAmount] = useState(row.planned);
  const [date, setDate] = useState(today);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [lower, setLower] = useState(true);
  const save = async () => {
    try {
      await runAction("addContribution", { investment: row.id, amount, date }, money);
      onClose();
    } catch (e) {
      setError(failure(e).message);
      document.getElementById("aporte-valor")?.focus();
    }
  };
  const removeOne = async (id: string) => {
    try {
      await runAction("removeContribution", { investment: row.id, contribution: id, lowerBalance: lower }, money);
      setAsking(null);
    } catch (e) {
      setError(failure(e).message);
    }
  };
  return (
    <Dialog
      open
      onClose={onClose}
      dirty={amount !== row.planned || date !== today}
      title={"Aporte em " + row.name}
      onSubmit={save}
      footer={
        <>
          <span class="spacer" />
          <button class="btn" onClick={onClose}>
            Cancelar
          </button>
          <button class="btn primary" onClick={save}>
            Registrar aporte
          </button>
        </>
      }
    >
      <div class="field">
        <label for="aporte-valor">Valor</label>
        <MoneyInput id="aporte-valor" value={amount} onChange={setAmount} />
        {error && (
          <span class="field-error" role="alert">
            {error}
          </span>
        )}
      </div>
      <label class="field">
        Data
        <input type="date" value={date} onInput={(e) => setDate(e.currentTarget.value)} />
      </label>
      <p class="note">O aporte soma ao saldo e entra em "Poupança e investimentos" no orçamento do mês.</p>
      {row.contributions.length > 0 && (
        <section class="recent">
          <h3 class="small-title">Últimos aportes</h3>
          <ul class="rows">
            {row.contributions.map((c) => (
              <li key={c.id} class="contribution-row">
                <div class="contribution-line">
                  <span class="row-main">{c.dateText}</span>
                  <span class="row-amount">{money(c.amount)}</span>
                  <button type="button" class="icon-btn" aria-label={"Excluir aporte de " + c.dateText} onClick={() => setAsking(c.id)}>
                    <Trash2 size={16} aria-hidden="true" />
                  </button>
                </div>
                {asking === c.id && (
                  <div class="inline-confirm" role="group" aria-label={"Excluir o aporte de " + money(c.amount) + "?"}>
                    <p>{"Excluir o aporte de " + money(c.amount) + "?"}</p>
                    <label class="check">
                      <input type="checkbox" checked={lower} onChange={(e) => setLower(e.currentTarget.checked)} /> Também tirar do saldo atual
                    </label>
                    <p class="hint">Desligue se você já atualizou o saldo depois deste aporte.</p>
                    <div class="actions">
                      <button type="button" class="btn" onClick={() => setAsking(null)}>
                        Manter
                      </button>
                      <button type="button" class="btn danger" onClick={() => void removeOne(c.id)}>
                        Excluir aporte
                      </button>
                    </div>
                  </div>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
    </Dialog>
  );
}
