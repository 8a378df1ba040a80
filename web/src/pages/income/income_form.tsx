// The income form: name, gross (an INSS deduction at the table value follows it), account, pay rule and
// day, the 13th salary, the deductions and the active period. Every figure it shows (pay-day preview,
// captions, the 13th line, the summary row) is the engine's answer for the draft as it stands; saving
// is the engine's, which checks every field and answers the errors to show under them.
import { useEffect, useRef, useState } from "preact/hooks";
import { Trash2 } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { confirmDialog } from "../../ui/confirm";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Select } from "../../ui/select";
import { Segments, useMoney } from "../../ui/money";
import { Field, Toggle, fieldAria } from "./field";
import { errorOf, focusFirstInvalid, runAction, type FieldError } from "./page_action";
import type { Deduction, FormFacts, IncomeRecord } from "./income_types";

const MONTHS = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"];
const P = "income-";

interface Props {
  record: IncomeRecord;
  month: string;
  types: { value: string; label: string; thirteenth: boolean }[];
  presets: Deduction[];
  accounts: { id: string; name: string }[];
  onClose: () => void;
}

export function IncomeForm({ record, month, types, presets, accounts, onClose }: Props) {
  const money = useMoney();
  const [draft, setDraft] = useState<IncomeRecord>(record);
  const [facts, setFacts] = useState<FormFacts | null>(null);
  const [errors, setErrors] = useState<FieldError[]>([]);
  const [busy, setBusy] = useState(false);
  const original = useRef(JSON.stringify(record));
  const asked = useRef(0);
  const dirty = JSON.stringify(draft) !== original.current;
  const editing = !!record.id;

  useEffect(() => {
    const ticket = ++asked.current;
    call<FormFacts>("incomeFormFacts", { income: draft, month }).then(
      (f) => ticket === asked.current && setFacts(f),
      () => {},
    );
  }, [JSON.stringify(draft), month]);

  const set = (patch: Partial<IncomeRecord>) => setDraft((d) => ({ ...d, ...patch }));
  // The gross the deductions were last matched to: an INSS at its table value follows the new gross once
  // the field is left (or before saving), not at every digit typed. `grossNow` is the last typed value,
  // which a render may not show yet when the field is left.
  const grossBase = useRef(record.gross);
  const grossNow = useRef(record.gross);
  const followGross = async (current: IncomeRecord): Promise<IncomeRecord> => {
    const gross = grossNow.current;
    if (gross === grossBase.current) return { ...current, gross };
    try {
      const next = await call<IncomeRecord>("incomeWithGross", { income: { ...current, gross: grossBase.current }, gross });
      grossBase.current = gross;
      setDraft((d) => (d.gross === gross ? { ...d, deductions: next.deductions } : d));
      return { ...current, gross, deductions: next.deductions };
    } catch {
      return { ...current, gross }; // the engine checks the gross again on save
    }
  };
  const setGross = (gross: number) => {
    grossNow.current = gross;
    set({ gross });
  };
  const setDeduction = (i: number, patch: Partial<Deduction>) =>
    setDraft((d) => ({ ...d, deductions: d.deductions.map((x, j) => (j === i ? { ...x, ...patch } : x)) }));
  const removeDeduction = (i: number) => setDraft((d) => ({ ...d, deductions: d.deductions.filter((_, j) => j !== i) }));
  const addDeduction = (x: Deduction) => setDraft((d) => ({ ...d, deductions: [...d.deductions, x] }));

  const save = async () => {
    setBusy(true);
    const answer = await runAction("saveIncome", { income: await followGross(draft) });
    setBusy(false);
    if (!answer) return;
    if (answer.errors) {
      setErrors(answer.errors);
      focusFirstInvalid(P, answer.errors);
      return;
    }
    onClose();
  };
  const remove = async () => {
    const yes = await confirmDialog(`Excluir "${record.name}"?`, {
      text: 'Os meses anteriores também somem dos relatórios. Se você parou de receber, prefira "Encerrar a partir deste mês".',
      confirmLabel: "Excluir",
      danger: true,
    });
    if (yes && (await runAction("removeIncome", { income: record.id, month }))) onClose();
  };
  const end = async () => {
    const yes = await confirmDialog(facts?.endQuestion ?? "Encerrar?", {
      text: "A renda deixa de contar deste mês em diante. Os meses anteriores continuam nos relatórios.",
      confirmLabel: "Encerrar",
    });
    if (yes && (await runAction("endIncome", { income: record.id, month }))) onClose();
  };

  const err = (field: string) => errorOf(errors, field);
  const business = draft.payRule === "business";
  const present = new Set(draft.deductions.map((d) => d.name.trim().toLowerCase()));
  const periodOpen = !!(err("start") || err("end"));
  const payMonths = draft.thirteenthMonths?.length === 2 ? draft.thirteenthMonths : facts?.payMonths ?? [11, 12];
  const monthOptions = MONTHS.map((label, i) => ({ value: String(i + 1), label }));

  return (
    <Dialog
      open
      wide
      title={editing ? "Editar: " + record.name : "Nova fonte de renda"}
      dirty={dirty}
      onClose={onClose}
      onSubmit={() => void save()}
      footer={
        <div class="actions end">
          {editing && (
            <button class="btn ghost danger-text" onClick={() => void remove()}>
              Excluir
            </button>
          )}
          <button class="btn ghost" onClick={onClose}>
            Cancelar
          </button>
          <button class="btn primary" disabled={busy} onClick={() => void save()}>
            Salvar
          </button>
        </div>
      }
    >
      <Field id={P + "name"} label="Nome" error={err("name")}>
        <input {...fieldAria(P + "name", err("name"))} placeholder="Ex.: Salário, Freela, Aluguel recebido" maxLength={80} value={draft.name} onInput={(e) => set({ name: e.currentTarget.value })} />
      </Field>
      <Field id={P + "gross"} label="Valor bruto mensal" error={err("gross")} hint="Antes dos descontos. Se mudar num mês, use “Ajustar valor do mês”.">
        <MoneyInput id={P + "gross"} value={draft.gross} onChange={setGross} onBlur={() => void followGross(draft)} />
      </Field>
      <Field id={P + "institutionId"} label="Em qual banco você recebe" error={err("institutionId")}>
        <Select
          id={P + "institutionId"}
          value={draft.institutionId ?? ""}
          onChange={(v) => set({ institutionId: v })}
          options={[{ value: "", label: "Nenhum banco" }, ...accounts.map((a) => ({ value: a.id, label: a.name }))]}
        />
      </Field>

      <fieldset class="form-group">
        <legend>Quando você recebe</legend>
        <Toggle
          label="Quando você recebe"
          value={draft.payRule}
          onChange={(rule) => set(rule === "business" && draft.day > 23 ? { payRule: rule, day: 5 } : { payRule: rule })}
          options={[
            { value: "fixed", label: "Dia fixo do mês" },
            { value: "business", label: "Dia útil (ex.: 5º dia útil)" },
          ]}
        />
        <div class="inline-fields">
          <Field id={P + "day"} label={business ? "Qual dia útil" : "Dia do mês"} error={err("day")}>
            <NumberInput id={P + "day"} value={draft.day} min={1} max={business ? 23 : 31} suffix={business ? "º" : undefined} onChange={(day) => set({ day: Math.round(day) })} />
          </Field>
          {facts && (
            <p class="pay-preview">
              <span class="muted small">{facts.preview.label}</span> <strong>{facts.preview.date}</strong>
            </p>
          )}
        </div>
        {business && (
          <>
            <label class="check-row">
              <input type="checkbox" checked={draft.countSaturday !== false} onChange={(e) => set({ countSaturday: e.currentTarget.checked })} /> Sábado conta como dia útil (regra da CLT para salário)
            </label>
            <p class="muted small">Domingos e feriados nacionais nunca contam.</p>
          </>
        )}
      </fieldset>

      <fieldset class="form-group">
        <legend>13º salário</legend>
        <Field id={P + "employment"} label="Tipo de vínculo" error={err("employment")}>
          <Select
            id={P + "employment"}
            value={draft.employment ?? ""}
            onChange={(v) => set({ employment: v || undefined })}
            options={[{ value: "", label: "Não informado (sem 13º)" }, ...types.map((t) => ({ value: t.value, label: t.label }))]}
          />
        </Field>
        {facts?.earnsThirteenth && (
          <Field id={P + "hiredAt"} label={facts.hiredLabel} error={err("hiredAt")} hint="Conta 1/12 do 13º por mês com 15 dias ou mais de trabalho no ano.">
            <input type="date" {...fieldAria(P + "hiredAt", err("hiredAt"), "hint")} value={draft.hiredAt ?? ""} onInput={(e) => set({ hiredAt: e.currentTarget.value || undefined })} />
          </Field>
        )}
        {facts?.askMonths && (
          <div class="inline-fields">
            <Field id={P + "month1"} label="Mês da 1ª parcela">
              <Select id={P + "month1"} value={String(payMonths[0])} options={monthOptions} onChange={(v) => set({ thirteenthMonths: [Number(v), Math.max(Number(v), payMonths[1])] })} />
            </Field>
            <Field id={P + "month2"} label="Mês da 2ª parcela">
              <Select id={P + "month2"} value={String(payMonths[1])} options={monthOptions} onChange={(v) => set({ thirteenthMonths: [Math.min(payMonths[0], Number(v)), Number(v)] })} />
            </Field>
          </div>
        )}
        {facts?.thirteenthNote && <p class="note">{facts.thirteenthNote}</p>}
        {facts?.thirteenthLine && (
          <p class={"small " + (facts.thirteenthLine.tone === "warn" ? "tone-warn" : "muted")}>
            <Segments parts={facts.thirteenthLine.parts} />
          </p>
        )}
      </fieldset>

      <fieldset class="form-group">
        <legend>
          Descontos do salário <span class="muted">total − {money(facts?.deductions ?? 0)}</span>
        </legend>
        {err("deductions") && <p class="field-error">{err("deductions")}</p>}
        <ul class="deduction-list">
          {draft.deductions.map((d, i) => (
            <li key={d.id ?? "new-" + i} class="deduction">
              <input aria-label="Nome do desconto" placeholder="Nome do desconto" maxLength={60} value={d.name} onInput={(e) => setDeduction(i, { name: e.currentTarget.value })} />
              <Toggle
                label={"Tipo de " + (d.name || "desconto")}
                value={d.mode}
                onChange={(mode) => setDeduction(i, { mode })}
                options={[
                  { value: "percent", label: "%" },
                  { value: "fixed", label: "R$" },
                ]}
              />
              {d.mode === "percent" ? (
                <NumberInput ariaLabel={"Porcentagem de " + (d.name || "desconto")} value={d.value} step={0.01} min={0} max={100} suffix="%" onChange={(value) => setDeduction(i, { value })} />
              ) : (
                <MoneyInput ariaLabel={"Valor de " + (d.name || "desconto")} value={d.value} onChange={(value) => setDeduction(i, { value })} />
              )}
              <button type="button" class="icon-btn" aria-label={"Remover " + (d.name || "desconto")} title={"Remover " + (d.name || "desconto")} onClick={() => removeDeduction(i)}>
                <Trash2 size={16} aria-hidden="true" />
              </button>
              <span class="muted small deduction-caption">{facts?.captions[i] && <Segments parts={facts.captions[i]} />}</span>
              {d.name.trim().toUpperCase() === "INSS" && facts && (
                <button type="button" class="link-btn small" onClick={() => setDeduction(i, { mode: "fixed", value: facts.inss })}>
                  Calcular pela tabela
                </button>
              )}
            </li>
          ))}
        </ul>
        <div class="choice-row">
          {presets
            .filter((p) => !present.has(p.name.toLowerCase()))
            .map((p) => (
              <button type="button" key={p.name} class="chip" onClick={() => addDeduction({ ...p, value: p.name === "INSS" && facts ? facts.inss : p.value })}>
                + {p.name}
              </button>
            ))}
          <button type="button" class="chip" onClick={() => addDeduction({ name: "", mode: "percent", value: 0 })}>
            + Outro desconto
          </button>
        </div>
      </fieldset>

      <details class="form-group period" open={periodOpen}>
        <summary>
          Período <span class="muted small">{facts?.period}</span>
        </summary>
        <div class="inline-fields">
          <Field id={P + "start"} label="Desde" error={err("start")} hint="Pode ser um mês passado, para registrar o histórico.">
            <input type="month" {...fieldAria(P + "start", err("start"), "hint")} value={draft.start} onInput={(e) => set({ start: e.currentTarget.value })} />
          </Field>
          <Field id={P + "end"} label="Até (opcional)" error={err("end")}>
            <input type="month" {...fieldAria(P + "end", err("end"))} min={draft.start} value={draft.end ?? ""} onInput={(e) => set({ end: e.currentTarget.value || undefined })} />
          </Field>
        </div>
      </details>

      {editing && facts?.canEnd && (
        <div class="note end-note">
          <p>Parou de receber? Encerre em vez de excluir: os meses anteriores continuam nos relatórios.</p>
          <button type="button" class="btn small" onClick={() => void end()}>
            Encerrar a partir deste mês
          </button>
        </div>
      )}

      {facts && (
        <dl class="form-summary">
          <div>
            <dt>Bruto</dt>
            <dd>{money(facts.gross)}</dd>
          </div>
          <div>
            <dt>Descontos</dt>
            <dd>− {money(facts.deductions)}</dd>
          </div>
          <div>
            <dt>Líquido</dt>
            <dd>{money(facts.net)}</dd>
          </div>
        </dl>
      )}
    </Dialog>
  );
}
