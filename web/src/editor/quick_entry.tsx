// The quick entry ("O que você quer lançar?"): a menu of kinds, then a short form the engine maps to a
// transaction, a monthly bill or an installment purchase. On wide screens the menu stays beside the form.
import { useEffect, useState } from "preact/hooks";
import { call, EngineError } from "../bridge/bridge";
import { Dialog } from "../ui/dialog";
import { MoneyInput } from "../ui/money_input";
import { Switch } from "../ui/controls";
import { Select } from "../ui/select";
import { useMoney } from "../ui/money";
import { useWide } from "../ui/media";
import { toast } from "../ui/toast";
import { navigate } from "../shell/router";
import { CategorySelect, type PickerOptions } from "../ui/pickers/pickers";
import { showAnswer, toastText, type EngineToast } from "./parts_toast";

type Kind = "gasto" | "entrada" | "conta" | "parcelada";
type Pay = "pix" | "debito" | "credito" | "terceiro";

interface QuickView {
  today: string;
  incomes: { id: string; name: string; institutionId: string }[];
  persons: string[];
  options: PickerOptions;
  assistant: boolean;
  subtitles: { conta: string; parcelada: string; dividas: string };
}

const KIND_TEXT: Record<Kind, { title: string; save: string; amount: string; placeholder?: string }> = {
  gasto: { title: "Novo gasto", save: "Salvar gasto", amount: "Valor do gasto", placeholder: "Ex.: Farmácia" },
  entrada: { title: "Nova entrada", save: "Salvar entrada", amount: "Valor da entrada" },
  conta: { title: "Nova conta do mês", save: "Salvar conta", amount: "Valor da conta", placeholder: "Ex.: Plano de internet" },
  parcelada: { title: "Nova compra parcelada", save: "Salvar compra", amount: "Valor total da compra", placeholder: "Ex.: Celular novo" },
};

interface Form {
  amount: number;
  description: string;
  categoryId: string;
  date: string;
  pay: Pay;
  cardId: string;
  payer: string;
  otherPerson: boolean;
  installments: number;
  repeat: boolean;
  incomeId: string;
  institutionId: string;
}

function blankForm(kind: Kind, view: QuickView): Form {
  return {
    amount: 0,
    description: "",
    categoryId: "",
    date: view.today,
    pay: kind === "parcelada" ? "credito" : "pix",
    cardId: view.options.cards[0]?.value ?? "",
    payer: view.persons[0] ?? "",
    otherPerson: view.persons.length === 0,
    installments: 1,
    repeat: kind === "conta",
    incomeId: "",
    institutionId: "",
  };
}

export function QuickEntry({ onClose, start }: { onClose: () => void; start?: Kind }) {
  const [view, setView] = useState<QuickView | null>(null);
  const wide = useWide();
  // On wide screens the menu sits beside the form, which starts on an expense.
  const [kind, setKind] = useState<Kind | null>(start ?? (wide ? "gasto" : null));
  useEffect(() => {
    call<QuickView>("quickEntry.view").then(setView, (e: Error) => toast(e.message, "error"));
  }, []);
  const [form, setForm] = useState<Form | null>(null);
  useEffect(() => {
    if (view && kind) setForm(blankForm(kind, view));
  }, [view, kind]);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [savedBar, setSavedBar] = useState<string | null>(null);
  const money = useMoney();
  const dirty = !!form && (form.amount > 0 || form.description.trim() !== "");

  const showForm = kind && form && view;
  const chooseKind = (k: Kind) => {
    setErrors({});
    setSavedBar(null);
    setKind(k);
  };

  const save = async () => {
    if (!form || !kind || !view) return;
    const e: Record<string, string> = {};
    if (!(form.amount > 0))
      e.amount = wide ? "Digite um valor maior que zero." : { entrada: "Digite o valor da entrada.", conta: "Digite o valor da conta.", parcelada: "Digite o valor total da compra.", gasto: "Digite o valor do gasto." }[kind];
    else if (!form.date) e.date = "Escolha a data.";
    else if (kind !== "entrada" && form.pay === "credito" && view.options.cards.length && !form.cardId) e.cardId = "Escolha o cartão.";
    else if (kind !== "entrada" && form.pay === "terceiro" && !form.payer.trim()) e.payer = "Diga de quem é o cartão.";
    setErrors(e);
    if (Object.keys(e).length) {
      document.getElementById("qe-" + Object.keys(e)[0])?.focus();
      return;
    }
    try {
      const answer = await call<{ toast: EngineToast; undo: string; saved: string }>("quickEntry.save", {
        form: { kind, ...form, cardId: form.pay === "credito" ? form.cardId : "", payer: form.pay === "terceiro" ? form.payer : "" },
      });
      if (wide) {
        showAnswer(answer, money);
        onClose();
      } else {
        showAnswer(answer, money);
        setSavedBar(answer.saved || toastText(answer.toast, money));
        setForm(blankForm(kind, view));
      }
    } catch (err) {
      if (err instanceof EngineError && err.field) setErrors({ [err.field]: err.message });
      else toast(err instanceof Error ? err.message : String(err), "error");
    }
  };

  const menu = view && (
    <nav class="qe-menu" aria-label="O que lançar">
      <p class="list-title">Dinheiro do dia a dia</p>
      <MenuItem label="Gasto" sub="Compra, Pix ou débito, de hoje ou de um dia passado" on={kind === "gasto"} onClick={() => chooseKind("gasto")} />
      <MenuItem label="Entrada" sub="Salário, 13º, venda ou dinheiro recebido" on={kind === "entrada"} onClick={() => chooseKind("entrada")} />
      <MenuItem label="Ver transferências" sub="Entre suas contas; não contam como gasto" onClick={() => (onClose(), navigate("/lancamentos?tipo=transferencias"))} />
      <MenuItem label="Conectar bancos" sub="Trazer os lançamentos pelo Open Finance, sem digitar" onClick={() => (onClose(), navigate("/open-finance"))} />
      <p class="list-title">Contas, parcelas e dívidas</p>
      <MenuItem label="Conta do mês" sub={view.subtitles.conta} on={kind === "conta"} onClick={() => chooseKind("conta")} />
      <MenuItem label="Compra parcelada" sub={view.subtitles.parcelada} on={kind === "parcelada"} onClick={() => chooseKind("parcelada")} />
      <MenuItem label="Ver empréstimo e dívidas" sub={view.subtitles.dividas} onClick={() => (onClose(), navigate("/dividas"))} />
      {view.assistant && (
        <>
          <p class="list-title">Com a Dalvi</p>
          <MenuItem label="Por frase" sub="Escreva “almoço 32 no nubank” e confira antes de salvar" onClick={() => (onClose(), navigate("/dalvi/lancar"))} />
          <MenuItem label="Foto de boleto ou nota" sub="O texto é lido neste aparelho" onClick={() => (onClose(), navigate("/dalvi/foto"))} />
        </>
      )}
    </nav>
  );

  const title = showForm ? KIND_TEXT[kind].title : "O que você quer lançar?";
  return (
    <Dialog
      open
      wide={wide}
      title={title}
      onClose={onClose}
      dirty={dirty}
      onSubmit={showForm ? () => void save() : undefined}
      footer={
        showForm ? (
          <div class="actions end">
            {!wide && (
              <button type="button" class="btn" onClick={() => setKind(null)}>
                Voltar
              </button>
            )}
            <button type="button" class="btn primary" onClick={() => void save()}>
              {KIND_TEXT[kind].save}
            </button>
          </div>
        ) : undefined
      }
    >
      <div class={"quick-entry" + (wide ? " side" : "")}>
        {(wide || !showForm) && menu}
        {showForm && (
          <div class="qe-form">
            {savedBar && (
              <div class="banner saved-bar" role="status">
                <span>{savedBar}</span>
                <span class="links">
                  <a class="link" href="#/mes" onClick={onClose}>
                    Ver no mês
                  </a>
                  <button type="button" class="link-btn" onClick={() => setSavedBar(null)}>
                    Lançar outro
                  </button>
                </span>
              </div>
            )}
            <EntryForm kind={kind} form={form} view={view} errors={errors} onChange={(f) => setForm({ ...form, ...f })} />
          </div>
        )}
        {wide && !showForm && <p class="muted qe-hint">Escolha ao lado o que lançar.</p>}
      </div>
    </Dialog>
  );
}

function MenuItem({ label, sub, on, onClick }: { label: string; sub: string; on?: boolean; onClick: () => void }) {
  return (
    <button type="button" class={"choice qe-item" + (on ? " on" : "")} aria-pressed={on === undefined ? undefined : on} onClick={onClick}>
      <strong>{label}</strong>
      {sub && <span class="muted small">{sub}</span>}
    </button>
  );
}

function Err({ id, errors }: { id: string; errors: Record<string, string> }) {
  return errors[id] ? (
    <span class="field-error" role="alert">
      {errors[id]}
    </span>
  ) : null;
}

function EntryForm({ kind, form, view, errors, onChange }: { kind: Kind; form: Form; view: QuickView; errors: Record<string, string>; onChange: (f: Partial<Form>) => void }) {
  const t = KIND_TEXT[kind];
  const income = kind === "entrada";
  const banks = view.options.accounts;
  const installmentsShown = kind === "parcelada" || (kind === "gasto" && (form.pay === "credito" || form.pay === "terceiro"));
  return (
    <>
      <div class="field">
        <label for="qe-amount">{t.amount}</label>
        <MoneyInput id="qe-amount" value={form.amount} onChange={(amount) => onChange({ amount })} />
        <Err id="amount" errors={errors} />
      </div>
      <div class="field">
        <label for="qe-description">Descrição (opcional)</label>
        <input id="qe-description" value={form.description} maxLength={200} placeholder={t.placeholder} onInput={(e) => onChange({ description: e.currentTarget.value })} />
      </div>
      {!income && <CategorySelect id="qe-category" label="Categoria" options={view.options.categories} value={form.categoryId} onChange={(categoryId) => onChange({ categoryId })} />}
      <div class="field">
        <label for="qe-date">Data</label>
        <input id="qe-date" type="date" value={form.date} onInput={(e) => onChange({ date: e.currentTarget.value })} />
        <Err id="date" errors={errors} />
      </div>
      {income ? (
        <>
          <Choices
            label="Que entrada é"
            items={[...view.incomes.map((i) => ({ value: i.id, label: i.name })), { value: "", label: "Outra entrada" }]}
            value={form.incomeId}
            onPick={(incomeId) => onChange({ incomeId, institutionId: view.incomes.find((i) => i.id === incomeId)?.institutionId || form.institutionId })}
          />
          {banks.length > 0 && (
            <Choices
              label="Em qual banco entrou"
              items={banks}
              value={form.institutionId}
              onPick={(id) => onChange({ institutionId: id === form.institutionId ? "" : id })}
            />
          )}
          <p class="note">Só dinheiro de fora conta como renda. Dinheiro entre suas contas é transferência.</p>
        </>
      ) : (
        <>
          <Choices
            label="Como pagou"
            items={[
              { value: "pix", label: "Pix" },
              { value: "debito", label: "Débito" },
              { value: "credito", label: "Cartão de crédito" },
              { value: "terceiro", label: "Cartão de outra pessoa" },
            ]}
            value={form.pay}
            onPick={(pay) => onChange({ pay: pay as Pay })}
          />
          {form.pay === "credito" && view.options.cards.length > 0 && (
            <>
              <Choices id="qe-cardId" label="Qual cartão" items={view.options.cards} value={form.cardId} onPick={(cardId) => onChange({ cardId })} />
              <Err id="cardId" errors={errors} />
            </>
          )}
          {form.pay === "terceiro" && (
            <>
              <Choices
                label="De quem é o cartão"
                items={[...view.persons.map((p) => ({ value: p, label: p })), { value: "\u0000", label: "Outra pessoa" }]}
                value={form.otherPerson ? "\u0000" : form.payer}
                onPick={(p) => onChange(p === "\u0000" ? { otherPerson: true, payer: "" } : { otherPerson: false, payer: p })}
              />
              {form.otherPerson && (
                <div class="field">
                  <label for="qe-payer">Nome da pessoa</label>
                  <input id="qe-payer" value={form.payer} maxLength={120} placeholder="Ex.: Avó" onInput={(e) => onChange({ payer: e.currentTarget.value })} />
                </div>
              )}
              <Err id="payer" errors={errors} />
            </>
          )}
          {installmentsShown && (
            <div class="field">
              <label for="qe-installments">Parcelas</label>
              <Select
                id="qe-installments"
                ariaLabel="Parcelas"
                value={String(form.installments)}
                onChange={(v) => onChange({ installments: Number(v) })}
                options={Array.from({ length: 12 }, (_, i) => ({ value: String(i + 1), label: i === 0 ? "À vista, 1x" : `${i + 1}x` }))}
              />
            </div>
          )}
          {kind !== "parcelada" && (
            <Switch
              label="É uma conta que se repete"
              hint={form.repeat ? "Entra em Contas todo mês, no mesmo dia da data escolhida" : "Desligado: vale só este gasto"}
              checked={form.repeat}
              onChange={(repeat) => onChange({ repeat })}
            />
          )}
        </>
      )}
    </>
  );
}

function Choices({ id, label, items, value, onPick }: { id?: string; label: string; items: { value: string; label: string }[]; value: string; onPick: (v: string) => void }) {
  const labelId = (id ?? "qe-" + label.replace(/\W+/g, "-")) + "-label";
  return (
    <div class="field">
      <span id={labelId}>{label}</span>
      <div class="choice-row" role="group" aria-labelledby={labelId} id={id}>
        {items.map((i) => (
          <button type="button" key={i.value} class={"choice" + (i.value === value ? " on" : "")} aria-pressed={i.value === value} onClick={() => onPick(i.value)}>
            {i.label}
          </button>
        ))}
      </div>
    </div>
  );
}
