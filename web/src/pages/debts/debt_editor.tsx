// The debt editor: bank or person, today's figures, the contract, and the installment kept as a fixed
// bill. What the form says beside its fields (progress, the bill's preview, catch-up months, a price
// change) comes from the engine for the values typed so far; the save is one engine action.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Select } from "../../ui/select";
import { Segmented } from "../../ui/controls";
import { Segments, useMoney, type Segment } from "../../ui/money";
import { runAction, failure } from "../investments/action";
import { removeDebt } from "./debt_actions";

export interface DebtRecord {
  id?: string;
  name?: string;
  creditor?: string;
  institutionId?: string;
  balance?: number;
  monthlyRate?: number;
  minPayment?: number;
  dueDay?: number;
  installmentsLeft?: number;
  totalInstallments?: number;
  contractAmount?: number;
  startDate?: string;
  firstDue?: string;
  externalId?: string;
}

interface Preview {
  progressText: string | null;
  totalText: Segment[] | null;
  showLeftField: boolean;
  leftHint: string | null;
  firstDueDefault: string | null;
  billPreview: { name: string; line: string; amount: number } | null;
  needsPayment: boolean;
  catchUp: { count: number; label: string } | null;
  priceChange: { label: Segment[]; note: string } | null;
  closingNote: string;
}

type Form = {
  kind: "bank" | "person";
  name: string;
  creditor: string;
  institutionId: string;
  balance: number;
  monthlyRate: number;
  minPayment: number;
  dueDay: number;
  installmentsLeft: number;
  totalInstallments: number;
  contractAmount: number;
  startDate: string;
  firstDue: string;
  link: boolean;
  catchUp: boolean;
  priceWasWrong: boolean;
};

function formOf(d: DebtRecord, linked: boolean): Form {
  return {
    kind: d.creditor ? "person" : "bank",
    name: d.creditor && d.name === "Dívida com " + d.creditor ? "" : (d.name ?? ""),
    creditor: d.creditor ?? "",
    institutionId: d.institutionId ?? "",
    balance: d.balance ?? 0,
    monthlyRate: d.monthlyRate ?? 2,
    minPayment: d.minPayment ?? 0,
    dueDay: d.dueDay ?? 10,
    installmentsLeft: d.installmentsLeft ?? 0,
    totalInstallments: d.totalInstallments ?? 0,
    contractAmount: d.contractAmount ?? 0,
    startDate: d.startDate ?? "",
    firstDue: d.firstDue ?? "",
    link: linked,
    catchUp: true,
    priceWasWrong: false,
  };
}

// What the engine receives: zeros of optional counts and amounts are "not informed".
function payload(id: string | undefined, f: Form, touched: Set<string>) {
  return {
    id,
    kind: f.kind,
    name: f.name,
    creditor: f.creditor,
    institutionId: f.institutionId,
    balance: f.balance,
    monthlyRate: f.monthlyRate,
    minPayment: f.minPayment,
    dueDay: f.dueDay,
    installmentsLeft: f.installmentsLeft || null,
    totalInstallments: f.totalInstallments || null,
    contractAmount: f.contractAmount || null,
    startDate: f.startDate || null,
    firstDue: f.firstDue || null,
    link: f.link,
    catchUp: f.catchUp,
    priceWasWrong: f.priceWasWrong,
    touched: [...touched],
  };
}

export function DebtEditor({ debt, linked, billName, institutions, today, onClose }: { debt: DebtRecord; linked: boolean; billName: string | null; institutions: { id: string; name: string }[]; today: string; onClose: () => void }) {
  const money = useMoney();
  const start = formOf(debt, linked);
  const [form, setForm] = useState<Form>(start);
  const [touched, setTouched] = useState<Set<string>>(new Set());
  const [preview, setPreview] = useState<Preview | null>(null);
  const [error, setError] = useState<{ message: string; field?: string } | null>(null);
  const [contractOpen, setContractOpen] = useState(!!(debt.startDate || debt.contractAmount || debt.totalInstallments || debt.firstDue));
  const set = (patch: Partial<Form>) => {
    setForm((f) => ({ ...f, ...patch }));
    setTouched((t) => new Set([...t, ...Object.keys(patch)]));
  };
  useEffect(() => {
    let gone = false;
    call<Preview>("debtFormPreview", { form: payload(debt.id, form, touched) }).then((p) => !gone && setPreview(p), () => {});
    return () => {
      gone = true;
    };
  }, [JSON.stringify(form)]);
  useEffect(() => {
    if (error?.field) document.getElementById("debt-" + error.field)?.focus();
  }, [error]);
  const person = form.kind === "person";
  const save = async () => {
    try {
      await runAction("saveDebt", { form: payload(debt.id, form, touched) }, money);
      onClose();
    } catch (e) {
      setError(failure(e));
    }
  };
  const err = (field: string) =>
    error?.field === field ? (
      <span class="field-error" role="alert">
        {error.message}
      </span>
    ) : null;
  const switchKind = (kind: "bank" | "person") => set(debt.id ? { kind } : { kind, monthlyRate: kind === "person" ? 0 : 2 });
  const setStartDate = (startDate: string) => {
    // A first month that was only the default (the month after the old date) follows the new date.
    const oldDefault = form.startDate ? nextMonth(form.startDate.slice(0, 7)) : "";
    set(form.firstDue && form.firstDue === oldDefault ? { startDate, firstDue: "" } : { startDate });
  };
  return (
    <Dialog
      open
      wide
      onClose={onClose}
      dirty={JSON.stringify(form) !== JSON.stringify(start)}
      title={debt.id ? "Editar: " + (debt.name ?? "") : "Novo empréstimo ou dívida"}
      onSubmit={save}
      footer={
        <>
          {debt.id && (
            <button class="btn danger" onClick={() => void removeDebt(debt.id!, debt.name ?? "", linked, billName, money).then((done) => done && onClose())}>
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
      <Segmented
        label="Com quem"
        value={form.kind}
        onChange={switchKind}
        options={[
          { value: "bank", label: "Banco ou financeira" },
          { value: "person", label: "Uma pessoa" },
        ]}
      />
      {person ? (
        <>
          <label class="field">
            Para quem você deve
            <input id="debt-creditor" value={form.creditor} placeholder="Ex.: Mãe, Pedro" aria-invalid={error?.field === "creditor"} onInput={(e) => set({ creditor: e.currentTarget.value })} />
            {err("creditor")}
          </label>
          <label class="field">
            Descrição (opcional)
            <input id="debt-name" value={form.name} placeholder={"Ex.: " + (form.creditor.trim() ? "Dívida com " + form.creditor.trim() : "Empréstimo para o carro")} onInput={(e) => set({ name: e.currentTarget.value })} />
          </label>
        </>
      ) : (
        <>
          <label class="field">
            Nome
            <input id="debt-name" value={form.name} placeholder="Ex.: Empréstimo pessoal, Cheque especial, Financiamento do carro" aria-invalid={error?.field === "name"} onInput={(e) => set({ name: e.currentTarget.value })} />
            {err("name")}
          </label>
          <div class="field">
            <label for="debt-institutionId">Banco ou financeira</label>
            <Select id="debt-institutionId" value={form.institutionId} onChange={(institutionId) => set({ institutionId })} options={[{ value: "", label: "Não informar" }, ...institutions.map((i) => ({ value: i.id, label: i.name }))]} />
          </div>
        </>
      )}
      <h3 class="small-title">Hoje</h3>
      <div class="form-grid">
        <div class="field">
          <label for="debt-balance">{person ? "Quanto você deve hoje" : "Saldo devedor hoje"}</label>
          <MoneyInput id="debt-balance" value={form.balance} onChange={(balance) => set({ balance })} />
          {err("balance")}
        </div>
        <div class="field">
          <label for="debt-monthlyRate">Juros ao mês</label>
          <NumberInput id="debt-monthlyRate" value={form.monthlyRate} onChange={(monthlyRate) => set({ monthlyRate })} step={0.01} min={0} suffix="% a.m." />
          <span class="hint">{person ? "Se a pessoa não cobra juros, deixe 0." : "Está no contrato ou no app do banco (CET mensal)."}</span>
          {err("monthlyRate")}
        </div>
        <div class="field">
          <label for="debt-minPayment">{person ? "Quanto paga por mês (opcional)" : "Valor da parcela"}</label>
          <MoneyInput id="debt-minPayment" value={form.minPayment} onChange={(minPayment) => set({ minPayment })} />
          {debt.externalId && <span class="hint">Estimativa do Open Finance pela tabela Price (saldo, juros e parcelas que faltam). Confira no app do banco.</span>}
        </div>
        <div class="field">
          <label for="debt-dueDay">Dia da parcela</label>
          <NumberInput id="debt-dueDay" value={form.dueDay} onChange={(dueDay) => set({ dueDay })} min={1} max={31} />
          {err("dueDay")}
        </div>
      </div>
      {preview?.priceChange && (
        <div class="field">
          <label class="check">
            <input type="checkbox" checked={form.priceWasWrong} onChange={(e) => set({ priceWasWrong: e.currentTarget.checked })} /> <Segments parts={preview.priceChange.label} />
          </label>
          <span class="hint">{preview.priceChange.note}</span>
        </div>
      )}
      {preview?.progressText && <p class="note">{preview.progressText}</p>}
      {preview?.totalText && (
        <p class="muted small">
          <Segments parts={preview.totalText} />
        </p>
      )}
      {preview?.showLeftField !== false && (
        <div class="field">
          <label for="debt-installmentsLeft">Parcelas que faltam (opcional)</label>
          <NumberInput id="debt-installmentsLeft" value={form.installmentsLeft} onChange={(installmentsLeft) => set({ installmentsLeft })} min={0} max={600} />
          {preview?.leftHint && <span class="hint">{preview.leftHint}</span>}
          {err("installmentsLeft")}
        </div>
      )}
      <details class="contract" open={contractOpen} onToggle={(e) => setContractOpen(e.currentTarget.open)}>
        <summary>
          Contrato (opcional) <span class="muted small">Data, valor pego e total de parcelas</span>
        </summary>
        <div class="form-grid">
          <label class="field">
            {person ? "Quando pegou" : "Data em que pegou"}
            <input id="debt-startDate" type="date" max={today} value={form.startDate} aria-invalid={error?.field === "startDate"} onInput={(e) => setStartDate(e.currentTarget.value)} />
            {err("startDate")}
          </label>
          <div class="field">
            <label for="debt-contractAmount">{person ? "Quanto pegou" : "Valor que pegou"}</label>
            <MoneyInput id="debt-contractAmount" value={form.contractAmount} onChange={(contractAmount) => set({ contractAmount })} />
          </div>
          <div class="field">
            <label for="debt-totalInstallments">Total de parcelas</label>
            <NumberInput id="debt-totalInstallments" value={form.totalInstallments} onChange={(totalInstallments) => set({ totalInstallments })} min={0} max={600} />
            {err("totalInstallments")}
          </div>
          <label class="field">
            1ª parcela em
            <input id="debt-firstDue" type="month" value={form.firstDue || preview?.firstDueDefault || ""} onInput={(e) => set({ firstDue: e.currentTarget.value })} />
            {!form.firstDue && preview?.firstDueDefault && <span class="hint">Um mês depois da data em que pegou; mude se for diferente.</span>}
            {err("firstDue")}
          </label>
        </div>
      </details>
      <label class="check field">
        <input type="checkbox" checked={form.link} onChange={(e) => set({ link: e.currentTarget.checked })} /> Lançar a parcela todo mês em Despesas (aparece em Contas do mês e é ligada ao débito do extrato)
      </label>
      {preview?.needsPayment && <p class="hint warn-text">Informe o valor da parcela para lançar.</p>}
      {preview?.billPreview && (
        <div class="bill-preview">
          <span class="row-main">
            <span class="row-name">{preview.billPreview.name}</span>
            <span class="row-sub">{preview.billPreview.line}</span>
          </span>
          <span class="row-amount">{money(preview.billPreview.amount)}</span>
        </div>
      )}
      {preview?.catchUp && (
        <label class="check field">
          <input type="checkbox" checked={form.catchUp} onChange={(e) => set({ catchUp: e.currentTarget.checked })} /> {preview.catchUp.label}
        </label>
      )}
      {preview && <p class="muted small">{preview.closingNote}</p>}
      {error && !error.field && (
        <p class="field-error" role="alert">
          {error.message}
        </p>
      )}
    </Dialog>
  );
}

function nextMonth(month: string): string {
  const [y, m] = month.split("-").map(Number);
  return m === 12 ? `${y + 1}-01` : `${y}-${String(m + 1).padStart(2, "0")}`;
}
