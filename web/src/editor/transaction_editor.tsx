// The transaction editor: a dialog over one transaction (new or existing). It shows the working copy
// and the engine's offers for it; every change and the save go through the engine.
import { useEffect, useRef, useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { Dialog } from "../ui/dialog";
import { MoneyInput } from "../ui/money_input";
import { Segmented, Switch } from "../ui/controls";
import { Select } from "../ui/select";
import { useMoney } from "../ui/money";
import { toast } from "../ui/toast";
import { CategorySelect, InstitutionSelect, MethodPicker, PayableSelect } from "../ui/pickers/pickers";
import { isDirty, useEditorState, type EditorState } from "./editor_state";
import { showAnswer } from "./parts_toast";
import { LinkLine, useStoredLink } from "../reconcile/link_line";
import { AttachmentBlock } from "../attachments/attachment_block";
import { useAttachmentBatch } from "../attachments/batch";

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const on = (v: unknown): boolean => v === true || (typeof v === "string" && v !== "");

export function TransactionEditor({ first, onClose }: { first: EditorState; onClose: () => void }) {
  const { state, apply, settled } = useEditorState(first);
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [moreOpen, setMoreOpen] = useState(first.offers.optionsOpen || !first.isNew);
  const money = useMoney();
  const body = useRef<HTMLDivElement>(null);
  const w = state.working;
  const o = state.offers;
  const owner = "transaction:" + text(first.working.id);
  const batch = useAttachmentBatch(owner);
  const opts = state.options;
  const income = w.type === "income";
  const transfer = on(w.transfer);
  // The saved link, while the working copy keeps it.
  const stored = useStoredLink(state.isNew ? null : w.id);
  const keptLink = stored && text(w.settles) === text(state.initial.settles) && text(w.receives) === text(state.initial.receives) ? stored : null;
  const problem = (field: string) => (tried ? state.problems.find((p) => p.field === field)?.message : undefined);
  const set = (field: string, value: unknown) => void apply({ action: "set", field, value }).catch((e: Error) => toast(e.message, "error"));
  const act = (p: Promise<void>) => void p.catch((e: Error) => toast(e.message, "error"));

  useEffect(() => {
    if (!tried) return;
    const first = state.problems[0];
    if (first) body.current?.querySelector<HTMLElement>(`[data-field="${first.field}"] input, [data-field="${first.field}"] button`)?.focus();
  }, [tried]);

  const save = async () => {
    if (saving) return;
    setSaving(true);
    try {
      await apply({ action: "none" });
      const s = await settled();
      setTried(true);
      if (s.problems.length) {
        body.current?.querySelector<HTMLElement>(`[data-field="${s.problems[0].field}"] input, [data-field="${s.problems[0].field}"] button`)?.focus();
        return;
      }
      const answer = await call<{ toast: never; undo: string; info: string | null }>("editor.save", { working: s.working, initial: s.initial });
      batch.keep();
      showAnswer(answer, money);
      onClose();
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    } finally {
      setSaving(false);
    }
  };

  const roleSwitch = (role: string, label: string) => (
    <Switch key={role} label={label} checked={on(w[role])} onChange={(v) => act(apply({ action: "role", role, on: v }))} />
  );

  return (
    <Dialog
      open
      title={state.isNew ? "Novo lançamento" : "Editar lançamento"}
      onClose={onClose}
      dirty={isDirty(state)}
      onSubmit={() => void save()}
      footer={
        <div class="actions end">
          <button type="button" class="btn" onClick={onClose}>
            Cancelar
          </button>
          <button type="button" class="btn primary" disabled={saving} onClick={() => void save()}>
            Salvar
          </button>
        </div>
      }
    >
      <div ref={body} class="editor">
        {keptLink && (
          <p class="editor-link">
            <LinkLine link={keptLink} />
          </p>
        )}
        <Segmented
          label="Tipo de lançamento"
          value={w.type}
          onChange={(v) => act(apply({ action: "type", value: v }))}
          options={[
            { value: "expense", label: "Gasto" },
            { value: "income", label: "Entrada extra" },
          ]}
        />
        <div class="field" data-field="amount">
          <label for="tx-amount">Valor</label>
          <MoneyInput id="tx-amount" value={w.amount} onChange={(v) => set("amount", v)} />
          {problem("amount") && <span class="field-error" role="alert">{problem("amount")}</span>}
        </div>
        <div class="field" data-field="description">
          <label for="tx-description">Descrição</label>
          <input
            id="tx-description"
            value={w.description}
            maxLength={200}
            placeholder="Ex.: Mercado, Uber, Freela"
            aria-invalid={!!problem("description")}
            onInput={(e) => set("description", e.currentTarget.value)}
          />
          {problem("description") && <span class="field-error" role="alert">{problem("description")}</span>}
        </div>
        {!income && (
          <CategorySelect id="tx-category" label="Categoria" options={opts.categories} value={text(w.categoryId)} onChange={(v) => set("categoryId", v)} />
        )}
        {!state.isNew && o.roles.kind && <KindField value={text(w.kind)} kinds={opts.kinds} onChange={(v) => set("kind", v)} />}
        {o.linkBox && (
          <div class={"note link-box " + o.linkBox.kind}>
            <p>{o.linkBox.text}</p>
            {o.linkBox.kind === "linked" && (
              <button type="button" class="btn small" onClick={() => act(apply({ action: "refuseLink" }))}>
                Não é o mesmo
              </button>
            )}
            {o.linkBox.kind === "chosen" && (
              <button type="button" class="btn small" onClick={() => act(apply({ action: "chooseLink", key: "" }))}>
                Desligar
              </button>
            )}
            {o.linkBox.kind === "suggestion" && (
              <button type="button" class="btn small" onClick={() => act(apply({ action: "chooseLink", key: o.linkBox!.key! }))}>
                Ligar
              </button>
            )}
          </div>
        )}
        {income && o.incomes.length > 0 && !transfer && (
          <div class="field">
            <label for="tx-income">O que é esta entrada?</label>
            <Select
              id="tx-income"
              ariaLabel="O que é esta entrada?"
              value={text(w.receives).split(":")[1] ?? ""}
              onChange={(v) => act(apply({ action: "chooseIncome", incomeId: v }))}
              options={[{ value: "", label: "Entrada extra (conta como renda a mais)" }, ...o.incomes.map((i) => ({ value: i.id, label: i.name + " (Renda)" }))]}
            />
            <span class="muted small">Se for o salário cadastrado em Renda, ele não conta duas vezes e o valor real vira o valor do mês.</span>
          </div>
        )}
        {transfer ? (
          <InstitutionSelect
            id="tx-transfer-account"
            label={income ? "Entrou em qual conta" : "Saiu de qual conta"}
            placeholder="Escolha a conta"
            options={opts.accounts}
            value={text(w.institutionId)}
            onChange={(v) => set("institutionId", v)}
          />
        ) : (
          <MethodPicker
            income={income}
            methods={income ? opts.incomeMethods : opts.expenseMethods}
            cards={opts.cards}
            accounts={opts.accounts}
            value={{ method: text(w.method), institutionId: text(w.institutionId), payer: text(w.payer) }}
            onMethod={(m) => set("method", m)}
            onInstitution={(id) => set("institutionId", id)}
            onPayer={(p) => set("payer", p)}
          />
        )}
        <div class="field" data-field="date">
          <label for="tx-date">Data</label>
          <input id="tx-date" type="date" value={w.date} aria-invalid={!!problem("date")} onInput={(e) => set("date", e.currentTarget.value)} />
          {problem("date") && <span class="field-error" role="alert">{problem("date")}</span>}
        </div>
        <details class="more-options" open={moreOpen} onToggle={(e) => setMoreOpen((e.currentTarget as HTMLDetailsElement).open)}>
          <summary>
            Mais opções <span class="muted small block">{o.optionsSubtitle}</span>
          </summary>
          {state.isNew && o.roles.kind && <KindField value={text(w.kind)} kinds={opts.kinds} onChange={(v) => set("kind", v)} />}
          {o.roles.reserve &&
            roleSwitch(
              "reserve",
              income
                ? "Só voltou da minha reserva, cofrinho ou investimento (não conta como entrada)"
                : "Foi para a minha reserva, cofrinho ou investimento (não conta como gasto)",
            )}
          {o.roles.cardPayment && roleSwitch("cardPayment", "Pagamento de fatura do cartão (não conta como gasto: as compras do cartão já contam)")}
          {o.roles.loan &&
            roleSwitch(
              "loan",
              income
                ? "Dinheiro de empréstimo ou crédito (não conta como renda nem entrada extra)"
                : "Repasse do dinheiro de um empréstimo (ele e a entrada do empréstimo não contam; as parcelas pagas contam)",
            )}
          {o.roles.reversal &&
            roleSwitch(
              "reversal",
              income ? "Estorno de um débito (ele e o débito não contam como gasto nem entrada)" : "Débito estornado pelo banco (ele e o estorno não contam como gasto nem entrada)",
            )}
          {roleSwitch("transfer", "Transferência entre minhas contas (não conta como gasto nem entrada)")}
          {o.linkSelect && (
            <PayableSelect
              id="tx-payable"
              label={o.linkSelectLabel}
              hint={o.linkHint}
              noLinkLabel={o.noLinkLabel}
              candidates={o.candidates}
              value={text(w.settles)}
              onChange={(key) => act(apply({ action: "chooseLink", key }))}
            />
          )}
        </details>
        <AttachmentBlock owner={owner} defaultKind={income ? "comprovante" : "produto"} batch={batch} />
      </div>
    </Dialog>
  );
}

function KindField({ value, kinds, onChange }: { value: string; kinds: { key: string; chip: string; label: string; examples: string }[]; onChange: (v: string) => void }) {
  const chosen = kinds.find((k) => k.key === value);
  return (
    <div class="field">
      <span id="tx-kind-label">Tipo de gasto</span>
      <div class="choice-row" role="group" aria-labelledby="tx-kind-label">
        {kinds.map((k) => (
          <button type="button" key={k.key} class={"choice" + (k.key === value ? " on" : "")} aria-pressed={k.key === value} onClick={() => onChange(k.key === value ? "" : k.key)}>
            {k.chip}
          </button>
        ))}
      </div>
      {chosen && <span class="muted small">{chosen.label + ". " + chosen.examples}</span>}
    </div>
  );
}
