// The bill editor: a dialog over the engine's editor state. Plain fields are edited here; the changes
// that carry a rule (recurrence, kind, service, start, loyalty, the history section) go through the
// engine's `billEditor`, which also answers every label and hint; saving is the engine's `saveBill`.
import { useEffect, useRef, useState } from "preact/hooks";
import { call, EngineError } from "../bridge/bridge";
import { Dialog } from "../ui/dialog";
import { AttachmentBlock } from "../attachments/attachment_block";
import { useAttachmentBatch } from "../attachments/batch";
import { confirmDialog } from "../ui/confirm";
import { Segmented, Switch } from "../ui/controls";
import { MoneyInput } from "../ui/money_input";
import { NumberInput } from "../ui/number_input";
import { Select } from "../ui/select";
import { Segments } from "../ui/money";
import { toast } from "../ui/toast";
import { editorStep, openEditor, type Bill, type EditorAction, type EditorAnswer, type EditorFacts, type EditorOpening, type EditorState } from "./editor_model";
import { removeBillWithUndo, showSaved } from "./remove_bill";
import { HistorySection } from "./history_section";

export interface BillEditorProps {
  /** What to open; null keeps the dialog closed. */
  opening: EditorOpening | null;
  onClose: (savedId?: string) => void;
}

export function BillEditor({ opening, onClose }: BillEditorProps) {
  const [answer, setAnswer] = useState<EditorAnswer | null>(null);
  useEffect(() => {
    setAnswer(null);
    if (!opening) return;
    let live = true;
    openEditor(opening).then(
      (a) => live && setAnswer(a),
      (e: Error) => {
        toast(e.message, "error");
        onClose();
      },
    );
    return () => void (live = false);
  }, [opening && JSON.stringify(opening)]);
  if (!opening || !answer) return null;
  return <EditorForm first={answer} onClose={onClose} />;
}

function EditorForm({ first, onClose }: { first: EditorAnswer; onClose: (savedId?: string) => void }) {
  const [state, setState] = useState<EditorState>(first.state);
  const [facts, setFacts] = useState(first.facts);
  const [error, setError] = useState<{ field?: string; message: string } | null>(null);
  const [saving, setSaving] = useState(false);
  const [historyValue, setHistoryValue] = useState(0);
  const [chargeValue, setChargeValue] = useState(0);
  const options = first.options;
  const ticket = useRef(0);
  const bill = state.bill;
  const owner = "bill:" + first.state.bill.id;
  const batch = useAttachmentBatch(owner);

  // The facts follow every change of the state; an older answer never overwrites a newer one.
  const refresh = (next: EditorState) => {
    const mine = ++ticket.current;
    editorStep(next).then((a) => mine === ticket.current && setFacts(a.facts), () => {});
  };
  const update = (next: EditorState) => {
    setState(next);
    refresh(next);
  };
  const setBill = (patch: Partial<Bill>, extra: Partial<EditorState> = {}) => update({ ...state, ...extra, bill: { ...state.bill, ...patch } });
  const act = async (action: EditorAction) => {
    const mine = ++ticket.current;
    try {
      const a = await editorStep(state, action);
      if (mine !== ticket.current) return false;
      setState(a.state);
      setFacts(a.facts);
      setError(null);
      return true;
    } catch (e) {
      setError({ field: e instanceof EngineError ? e.field : undefined, message: e instanceof Error ? e.message : String(e) });
      return false;
    }
  };

  const save = async () => {
    if (saving) return;
    setSaving(true);
    try {
      const r = await call<{ id: string; toast: { text: string; tone: "success" }; undo?: string }>("saveBill", { state });
      batch.keep();
      showSaved(r);
      onClose(r.id);
    } catch (e) {
      const field = e instanceof EngineError ? e.field : undefined;
      setError({ field, message: e instanceof Error ? e.message : String(e) });
      if (!field) toast(e instanceof Error ? e.message : String(e), "error");
      else requestAnimationFrame(() => document.getElementById("bill-" + field)?.focus());
    } finally {
      setSaving(false);
    }
  };
  const cancel = async () => {
    if (dirty && !(await confirmDialog("Descartar alterações?", { text: "O que você preencheu será perdido.", confirmLabel: "Descartar", danger: true }))) return;
    onClose();
  };
  const remove = async () => {
    const name = state.initial.name;
    if (!(await confirmDialog(`Excluir "${name}"?`, { text: "Você ainda pode desfazer logo em seguida.", confirmLabel: "Excluir", danger: true }))) return;
    if (await removeBillWithUndo(bill.id)) onClose();
  };

  const once = bill.recurrence === "once";
  // Known at once (the engine's facts may still be on their way when Escape is pressed).
  const dirty = JSON.stringify(bill) !== JSON.stringify(state.initial) || state.markPaid !== null;
  const invalid = (field: string) => (error?.field === field ? { "aria-invalid": true, "aria-describedby": "bill-error" } : {});
  const fieldError = (field: string) => error?.field === field && <p class="field-error" id="bill-error" role="alert">{error.message}</p>;

  return (
    <Dialog
      open
      wide
      onClose={() => onClose()}
      title={facts.title}
      dirty={dirty}
      onSubmit={() => void save()}
      footer={
        <>
          {!state.isNew && (
            <button type="button" class="btn danger-text" onClick={() => void remove()}>
              Excluir
            </button>
          )}
          <span class="spacer" />
          <button type="button" class="btn ghost" onClick={() => void cancel()}>
            Cancelar
          </button>
          <button type="button" class="btn primary" disabled={saving} onClick={() => void save()}>
            Salvar
          </button>
        </>
      }
    >
      <div class="bill-form">
        <Segmented
          label="Recorrência"
          value={bill.recurrence}
          onChange={(v) => void act({ type: "recurrence", value: v })}
          options={[
            { value: "monthly", label: "Todo mês" },
            { value: "once", label: "Só um mês" },
          ]}
        />
        <div class="field">
          <span id="bill-kind-label">Tipo de despesa</span>
          <Select ariaLabel="Tipo de despesa" value={facts.kind} onChange={(v) => void act({ type: "kind", value: v })} options={options.kinds} />
        </div>
        <label class="field">
          Descrição
          <input id="bill-name" value={bill.name} placeholder={facts.placeholder} maxLength={120} onInput={(e) => setBill({ name: e.currentTarget.value })} {...invalid("name")} />
          {fieldError("name")}
        </label>
        <div class="field">
          <label for="bill-amount">{facts.amountLabel}</label>
          <MoneyInput id="bill-amount" value={bill.amount} onChange={(v) => setBill({ amount: v }, { amountEdited: true })} />
          {facts.amountHint && <span class="muted small">{facts.amountHint}</span>}
          {fieldError("amount")}
        </div>
        {facts.priceChange && <PriceChangeBox state={state} box={facts.priceChange} onChange={update} />}
        <div class="field-row">
          <div class="field">
            <label for="bill-dueDay">{facts.dayLabel}</label>
            {bill.noDueDay ? (
              <input id="bill-dueDay" value="Sem dia fixo" readOnly />
            ) : (
              <NumberInput id="bill-dueDay" value={bill.dueDay ?? 10} min={1} max={31} onChange={(v) => setBill({ dueDay: v })} />
            )}
          </div>
          {facts.showTimes && (
            <div class="field">
              <label for="bill-times">Vezes no mês</label>
              <NumberInput id="bill-times" value={bill.times ?? 1} min={1} max={10} onChange={(v) => setBill({ times: v })} />
            </div>
          )}
        </div>
        <Switch label="Sem dia de vencimento (ex.: cabeleireiro, feira, diarista)" checked={!!bill.noDueDay} onChange={(v) => setBill({ noDueDay: v })} />
        {facts.showTimes && facts.timesHint && (
          <p class="muted small">
            <Segments parts={facts.timesHint} />
          </p>
        )}
        <div class="field">
          <span>Categoria</span>
          <Select ariaLabel="Categoria" value={bill.categoryId ?? ""} onChange={(v) => setBill({ categoryId: v || undefined })} options={options.categories} />
        </div>
        <div class="field">
          <span>Ícone do serviço (opcional)</span>
          <Select ariaLabel="Ícone do serviço (opcional)" value={bill.service ?? "none"} onChange={(v) => void act({ type: "service", value: v })} options={options.services} />
        </div>
        <div class="field-row">
          <div class="field">
            <span>Forma de pagamento</span>
            <Select ariaLabel="Forma de pagamento" value={bill.method ?? ""} onChange={(v) => setBill({ method: v || undefined })} options={options.methods} />
          </div>
          <div class="field">
            <span>Conta ou cartão</span>
            <Select ariaLabel="Conta ou cartão" value={bill.institutionId ?? ""} onChange={(v) => setBill({ institutionId: v || undefined })} options={options.institutions} />
          </div>
        </div>
        {facts.notes.map((n) => (
          <p key={n} class="note">
            {n}
          </p>
        ))}
        <div class="field-row">
          <div class="field">
            <label for="bill-start">{facts.startLabel}</label>
            <input id="bill-start" type="month" value={bill.start} onChange={(e) => e.currentTarget.value && void act({ type: "start", value: e.currentTarget.value })} {...invalid("start")} />
            {facts.startHint && <span class="muted small">{facts.startHint}</span>}
            {fieldError("start")}
          </div>
          {!once && (
            <div class="field">
              <label for="bill-end">Termina em (opcional)</label>
              <input id="bill-end" type="month" min={bill.start} value={bill.end ?? ""} onChange={(e) => setBill({ end: e.currentTarget.value || undefined })} {...invalid("end")} />
              {fieldError("end")}
            </div>
          )}
        </div>
        {!once && (
          <>
            <Switch label="Tem fidelidade (prazo mínimo de contrato)" checked={bill.loyaltyMonths !== undefined} onChange={(on) => void act({ type: "loyalty", on })} />
            {bill.loyaltyMonths !== undefined && (
              <div class="field-row">
                <div class="field">
                  <label for="bill-loyaltyMonths">Meses de fidelidade</label>
                  <NumberInput id="bill-loyaltyMonths" value={bill.loyaltyMonths} min={1} max={60} suffix="meses" onChange={(v) => setBill({ loyaltyMonths: v })} />
                </div>
                <div class="field">
                  <label for="bill-loyaltyFrom">Contados a partir de</label>
                  <input id="bill-loyaltyFrom" type="month" value={bill.loyaltyFrom ?? bill.start} onChange={(e) => e.currentTarget.value && setBill({ loyaltyFrom: e.currentTarget.value })} />
                </div>
              </div>
            )}
            {facts.loyaltyText && <p class="note">{facts.loyaltyText}</p>}
          </>
        )}
        {facts.history && (
          <HistorySection
            history={facts.history}
            state={state}
            historyValue={historyValue}
            chargeValue={chargeValue}
            onHistoryValue={setHistoryValue}
            onChargeValue={setChargeValue}
            onMonths={(patch) => setState({ ...state, ...patch })}
            act={act}
          />
        )}
        {facts.markPaid && (
          <Switch label={facts.markPaid.label} checked={facts.markPaid.on} onChange={(v) => update({ ...state, markPaid: v })} />
        )}
        <label class="field">
          Observação
          <textarea id="bill-note" rows={2} value={bill.note ?? ""} onInput={(e) => setBill({ note: e.currentTarget.value || undefined })} />
        </label>
        <AttachmentBlock owner={owner} defaultKind="comprovante" batch={batch} />
        {error && !["name", "amount", "start", "end"].includes(error.field ?? "") && (
          <p class="field-error" role="alert">
            {error.message}
          </p>
        )}
      </div>
    </Dialog>
  );
}

function PriceChangeBox({ state, box, onChange }: { state: EditorState; box: NonNullable<EditorFacts["priceChange"]>; onChange: (s: EditorState) => void }) {
  return (
    <fieldset class="price-change">
      <legend>
        <Segments parts={box.text} />
      </legend>
      <label class="choice">
        <input type="radio" name="bill-change" checked={state.changeMode === "reajuste"} onChange={() => onChange({ ...state, changeMode: "reajuste" })} />
        <span>
          <strong>Reajuste</strong>
          <span class="muted small block">{box.reajuste}</span>
        </span>
      </label>
      <label class="choice">
        <input type="radio" name="bill-change" checked={state.changeMode === "correcao"} onChange={() => onChange({ ...state, changeMode: "correcao" })} />
        <span>
          <strong>Correção</strong>
          <span class="muted small block">{box.correcao}</span>
        </span>
      </label>
      {state.changeMode === "reajuste" && (
        <div class="field">
          <label for="bill-changeFrom">Novo valor vale a partir de</label>
          <input id="bill-changeFrom" type="month" min={box.fromMin} value={state.changeFrom} onChange={(e) => e.currentTarget.value && onChange({ ...state, changeFrom: e.currentTarget.value })} />
          {box.keeps && (
            <span class="muted small">
              <Segments parts={box.keeps} />
            </span>
          )}
        </div>
      )}
    </fieldset>
  );
}
