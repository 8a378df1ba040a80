// The entry-form pickers every editor shares: category, account or card, payable and payment method.
// Options come from the engine (grouped and sorted there); these only render them as controlled fields.
import type { ComponentChildren } from "preact";
import { Select, type SelectOption } from "../select";

export interface PickerOption extends SelectOption {
  /** Institutions: "bank", "card", "wallet", "loan", "other". Methods: what the method needs. */
  kind?: string;
  need?: string;
}

export interface PickerOptions {
  categories: PickerOption[];
  accounts: PickerOption[];
  cards: PickerOption[];
  institutions: PickerOption[];
  expenseMethods: PickerOption[];
  incomeMethods: PickerOption[];
  kinds: { key: string; label: string; chip: string; examples: string }[];
}

interface FieldProps {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  error?: string;
  hint?: string;
}

/** A labelled field around a select, with its message and hint. */
function PickerField({ id, label, error, hint, children }: { id: string; label: string; error?: string; hint?: string; children: ComponentChildren }) {
  return (
    <div class="field">
      <label for={id} id={id + "-label"}>
        {label}
      </label>
      {children}
      {hint && <span class="muted small">{hint}</span>}
      {error && (
        <span class="field-error" role="alert">
          {error}
        </span>
      )}
    </div>
  );
}

/** "Categoria": "Sem categoria" then the groups "Essenciais", "Lazer e desejos", "Futuro". */
export function CategorySelect({ options, allowEmpty = true, ...p }: FieldProps & { options: PickerOption[]; allowEmpty?: boolean }) {
  const list = allowEmpty ? options : options.filter((o) => o.value !== "");
  return (
    <PickerField {...p}>
      <Select id={p.id} ariaLabel={p.label} value={p.value} onChange={p.onChange} options={list} placeholder="Sem categoria" />
    </PickerField>
  );
}

/** An account or card: the options given (already limited to the kinds wanted), with "Nenhuma" first. */
export function InstitutionSelect({ options, placeholder = "Nenhuma", ...p }: FieldProps & { options: PickerOption[]; placeholder?: string }) {
  const list = [{ value: "", label: placeholder }, ...options];
  return (
    <PickerField {...p}>
      <Select id={p.id} ariaLabel={p.label} value={p.value} onChange={p.onChange} options={list} placeholder={placeholder} />
    </PickerField>
  );
}

export interface PayableChoice {
  key: string;
  label: string;
}

/** The payable a payment settles: "no link" first, then the candidates nearest first. */
export function PayableSelect({ candidates, noLinkLabel, ...p }: FieldProps & { candidates: PayableChoice[]; noLinkLabel: string }) {
  const list = [{ value: "", label: noLinkLabel }, ...candidates.map((c) => ({ value: c.key, label: c.label }))];
  return (
    <PickerField {...p}>
      <Select id={p.id} ariaLabel={p.label} value={p.value} onChange={p.onChange} options={list} placeholder={noLinkLabel} />
    </PickerField>
  );
}

/** The payment method, then what it needs: a card, an account, or whose card it was. */
export function MethodPicker({
  income,
  methods,
  cards,
  accounts,
  value,
  onMethod,
  onInstitution,
  onPayer,
}: {
  income: boolean;
  methods: PickerOption[];
  cards: PickerOption[];
  accounts: PickerOption[];
  value: { method: string; institutionId: string; payer: string };
  onMethod: (m: string) => void;
  onInstitution: (id: string) => void;
  onPayer: (p: string) => void;
}) {
  const isCard = cards.some((c) => c.value === value.institutionId);
  const current = value.method || (isCard ? "credito" : "");
  const need = methods.find((m) => m.value === current)?.need ?? "none";
  return (
    <>
      <PickerField id="tx-method" label={income ? "Como recebeu" : "Forma de pagamento"}>
        <Select id="tx-method" ariaLabel={income ? "Como recebeu" : "Forma de pagamento"} value={current} onChange={onMethod} options={methods} placeholder="Escolha" />
      </PickerField>
      {need === "card" && (
        <InstitutionSelect
          id="tx-card"
          label="Qual cartão"
          options={cards}
          placeholder="Escolha o cartão"
          value={isCard ? value.institutionId : ""}
          onChange={onInstitution}
          hint={cards.length ? undefined : "Cadastre seus cartões em Contas, cartões e categorias para escolher aqui."}
        />
      )}
      {need === "account" && (
        <InstitutionSelect
          id="tx-account"
          label={income ? "Em qual conta caiu (opcional)" : "De qual conta saiu (opcional)"}
          options={accounts}
          placeholder="Não informar"
          value={accounts.some((a) => a.value === value.institutionId) ? value.institutionId : ""}
          onChange={onInstitution}
        />
      )}
      {need === "person" && (
        <div class="field">
          <label for="tx-payer">De quem é o cartão</label>
          <input id="tx-payer" value={value.payer} placeholder="Ex.: Mãe, Pedro" maxLength={120} onInput={(e) => onPayer(e.currentTarget.value)} />
          <span class="muted small">Não entra na fatura dos seus cartões; conta como gasto seu.</span>
        </div>
      )}
    </>
  );
}
