// The installment-plan editor: a new purchase or one already being paid, the method and card, the count,
// the dates, interest or not, and the optional details. What the form says beside its fields comes from
// the engine for the values typed so far; the save is one engine action with "Desfazer".
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Select } from "../../ui/select";
import { Segmented, Switch } from "../../ui/controls";
import { useMoney } from "../../ui/money";
import { CategorySelect, MethodPicker } from "../../ui/pickers/pickers";
import { failure, runAction } from "../investments/action";
import type { EditorOpening, FormFacts, PurchaseForm } from "./purchases_view";
import { LoadFailure } from "./load_failure";

export interface EditorRequest {
  id?: string;
  /** A plan to start from (the simulator's "Cadastrar esta compra"). */
  draft?: PurchaseForm;
}

export function PurchaseEditor({ request, onClose }: { request: EditorRequest; onClose: () => void }) {
  const [opening, setOpening] = useState<EditorOpening | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    call<EditorOpening>("purchaseEditor", request.id ? { id: request.id } : {}).then(
      (o) => setOpening(request.draft ? { ...o, form: request.draft } : o),
      (e: unknown) => setError(failure(e).message),
    );
  }, [request]);
  if (error)
    return <LoadFailure error={error} onClose={onClose} />;
  if (!opening) return null;
  return <EditorForm opening={opening} onClose={onClose} />;
}

function EditorForm({ opening, onClose }: { opening: EditorOpening; onClose: () => void }) {
  const money = useMoney();
  const start = opening.form;
  const [form, setForm] = useState<PurchaseForm>(start);
  const [facts, setFacts] = useState<FormFacts>(opening.facts);
  const [error, setError] = useState<{ message: string; field?: string } | null>(null);
  const [more, setMore] = useState(!opening.isNew && !!(start.note || start.icon));
  const set = (patch: Partial<PurchaseForm>) => setForm((f) => ({ ...f, ...patch }));
  useEffect(() => {
    let gone = false;
    call<FormFacts>("purchaseFormFacts", { form }).then((f) => !gone && setFacts(f), () => {});
    return () => {
      gone = true;
    };
  }, [JSON.stringify(form)]);
  useEffect(() => {
    if (error?.field) document.getElementById("purchase-" + error.field)?.focus();
  }, [error]);
  const running = opening.isNew && form.mode === "running";
  // A new purchase on another card starts in that card's next invoice.
  const chooseCard = async (institutionId: string) => {
    if (!opening.isNew || form.mode !== "new" || institutionId === form.institutionId) return set({ institutionId });
    try {
      const f = await call<FormFacts>("purchaseFormFacts", { form: { ...form, institutionId } });
      set(f.cardFirstDue ? { institutionId, firstDue: f.cardFirstDue } : { institutionId });
    } catch {
      set({ institutionId });
    }
  };
  const save = async () => {
    try {
      await runAction("savePurchase", { form }, money);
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
  return (
    <Dialog
      open
      wide
      onClose={onClose}
      dirty={JSON.stringify(form) !== JSON.stringify(start)}
      title={facts.title}
      onSubmit={save}
      footer={
        <>
          <span class="spacer" />
          <button type="button" class="btn" onClick={onClose}>
            Cancelar
          </button>
          <button type="button" class="btn primary" onClick={save}>
            Salvar
          </button>
        </>
      }
    >
      {opening.isNew && (
        <Segmented
          label="Situação da compra"
          value={form.mode}
          onChange={(mode) => set({ mode })}
          options={[
            { value: "new", label: "Compra nova" },
            { value: "running", label: "Já estou pagando" },
          ]}
        />
      )}
      {running && <p class="note">{facts.runningNote}</p>}
      <label class="field">
        O que foi comprado
        <input id="purchase-name" value={form.name} maxLength={200} placeholder="Ex.: Notebook, Geladeira, Passagem" aria-invalid={error?.field === "name"} onInput={(e) => set({ name: e.currentTarget.value })} />
        {err("name")}
      </label>
      <MethodPicker
        income={false}
        methods={opening.options.methods}
        cards={opening.options.cards}
        accounts={opening.options.accounts}
        value={{ method: form.method, institutionId: form.institutionId, payer: form.payer }}
        onMethod={(method) => set({ method })}
        onInstitution={(id) => void chooseCard(id)}
        onPayer={(payer) => set({ payer })}
      />
      <div class="form-grid">
        <div class="field">
          <label for="purchase-count">Total de parcelas</label>
          <NumberInput id="purchase-count" value={form.count} onChange={(count) => set({ count })} min={1} max={480} />
          {facts.countHint && <span class="hint">{facts.countHint}</span>}
          {err("count")}
        </div>
        {running ? (
          <>
            <div class="field">
              <label for="purchase-paidCount">Parcelas já pagas</label>
              <NumberInput id="purchase-paidCount" value={form.paidCount} onChange={(paidCount) => set({ paidCount })} min={0} max={Math.max(0, form.count - 1)} />
              <span class="hint">{facts.runningHint}</span>
              {err("paidCount")}
            </div>
            <label class="field">
              Vencimento da próxima parcela
              <input id="purchase-nextDue" type="date" value={form.nextDue} aria-invalid={error?.field === "nextDue"} onInput={(e) => set({ nextDue: e.currentTarget.value })} />
              {facts.derivedHint && <span class="hint">{facts.derivedHint}</span>}
              {err("nextDue")}
            </label>
          </>
        ) : (
          <label class="field">
            Vencimento da 1ª parcela
            <input id="purchase-firstDue" type="date" value={form.firstDue} aria-invalid={error?.field === "firstDue"} onInput={(e) => set({ firstDue: e.currentTarget.value })} />
            <span class="hint">{facts.firstDueHint}</span>
            {err("firstDue")}
          </label>
        )}
      </div>
      {!running && facts.catchUp && (
        <label class="check field">
          <input type="checkbox" checked={form.catchUp} onChange={(e) => set({ catchUp: e.currentTarget.checked })} /> {facts.catchUp.label}
        </label>
      )}
      <Switch checked={form.interest} onChange={(interest) => set({ interest })} label="Tem juros (informar o valor de cada parcela)" />
      <div class="field">
        {form.interest ? (
          <>
            <label for="purchase-installment">Valor de cada parcela</label>
            <MoneyInput id="purchase-installment" value={form.installment} onChange={(installment) => set({ installment })} />
            {err("installment")}
          </>
        ) : (
          <>
            <label for="purchase-total">Valor total da compra</label>
            <MoneyInput id="purchase-total" value={form.total} onChange={(total) => set({ total })} />
            {err("total")}
          </>
        )}
      </div>
      <div class="purchase-summary" aria-live="polite">
        <span class="muted small">Resumo</span>
        <strong>
          {facts.summary.count}× de {money(facts.summary.installment)}
        </strong>
        <span>Total {money(facts.summary.total)}</span>
      </div>
      <CategorySelect id="purchase-categoryId" label="Categoria" options={opening.options.categories} value={form.categoryId} onChange={(categoryId) => set({ categoryId })} />
      <details class="contract" open={more} onToggle={(e) => setMore(e.currentTarget.open)}>
        <summary>
          Mais opções <span class="muted small">Ícone, tipo de gasto, observação e anexos</span>
        </summary>
        <div class="form-grid">
          <div class="field">
            <label for="purchase-kind">Tipo de gasto</label>
            <Select id="purchase-kind" value={form.kind} onChange={(kind) => set({ kind })} options={[{ value: "", label: "Padrão" }, ...opening.options.kinds.map((k) => ({ value: k.key, label: k.label }))]} />
          </div>
          <label class="field">
            Observação
            <input id="purchase-note" value={form.note} maxLength={2000} placeholder="Loja, número do pedido…" onInput={(e) => set({ note: e.currentTarget.value })} />
          </label>
        </div>
        {/* The plan's attachments ("purchase:" + id, kind "produto") go here. */}
      </details>
      {error && !error.field && (
        <p class="field-error" role="alert">
          {error.message}
        </p>
      )}
    </Dialog>
  );
}
