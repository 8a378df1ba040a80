// The goal editor: name, target, what is already saved, an optional deadline, colour and icon. The
// engine checks and saves; its errors show under their fields.
import { useRef, useState } from "preact/hooks";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { iconFor } from "../../ui/mark";
import { Field, fieldAria } from "../income/field";
import { errorOf, focusFirstInvalid, runAction, type FieldError } from "../income/page_action";
import type { GoalRecord } from "./goal_types";

const P = "goal-";
const COLOURS = [
  { value: "#5f8aa0", label: "Azul" },
  { value: "#7fa58a", label: "Verde" },
  { value: "#a8743f", label: "Cobre" },
  { value: "#c9a24d", label: "Dourado" },
  { value: "#9a6fb0", label: "Lilás" },
  { value: "#c46a5a", label: "Terracota" },
];
const ICONS = [
  { value: "target", label: "Alvo" },
  { value: "shield", label: "Escudo" },
  { value: "plane", label: "Viagem" },
  { value: "car", label: "Carro" },
  { value: "home", label: "Casa" },
  { value: "graduation", label: "Estudos" },
  { value: "gift", label: "Presente" },
  { value: "piggy-bank", label: "Cofrinho" },
];

export function GoalEditor({ record, onClose }: { record: GoalRecord; onClose: () => void }) {
  const [draft, setDraft] = useState(record);
  const [errors, setErrors] = useState<FieldError[]>([]);
  const [busy, setBusy] = useState(false);
  const original = useRef(JSON.stringify(record));
  const set = (patch: Partial<GoalRecord>) => setDraft((d) => ({ ...d, ...patch }));
  const err = (f: string) => errorOf(errors, f);
  const title = record.emergency ? "Reserva de emergência" : record.id ? "Editar: " + record.name : "Nova meta";
  const save = async () => {
    setBusy(true);
    const answer = await runAction("saveGoal", { goal: draft });
    setBusy(false);
    if (!answer) return;
    if (answer.errors) {
      setErrors(answer.errors);
      focusFirstInvalid(P, answer.errors);
    } else onClose();
  };
  return (
    <Dialog
      open
      title={title}
      dirty={JSON.stringify(draft) !== original.current}
      onClose={onClose}
      onSubmit={() => void save()}
      footer={
        <div class="actions end">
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
        <input {...fieldAria(P + "name", err("name"))} maxLength={80} placeholder="Ex.: Viagem para o Chile, Troca de carro" value={draft.name} onInput={(e) => set({ name: e.currentTarget.value })} />
      </Field>
      <div class="inline-fields">
        <Field id={P + "target"} label="Valor alvo" error={err("target")}>
          <MoneyInput id={P + "target"} value={draft.target} onChange={(target) => set({ target })} />
        </Field>
        <Field id={P + "saved"} label="Já guardado" error={err("saved")}>
          <MoneyInput id={P + "saved"} value={draft.saved} onChange={(saved) => set({ saved })} />
        </Field>
      </div>
      <Field id={P + "deadline"} label="Prazo (opcional)" error={err("deadline")}>
        <input type="month" {...fieldAria(P + "deadline", err("deadline"))} value={draft.deadline ?? ""} onInput={(e) => set({ deadline: e.currentTarget.value || undefined })} />
      </Field>
      <fieldset class="form-group">
        <legend>Cor</legend>
        <div class="colour-choices">
          {COLOURS.map((c) => (
            <button key={c.value} type="button" class="colour-choice" style={{ background: c.value }} aria-label={c.label} title={c.label} aria-pressed={draft.color === c.value} onClick={() => set({ color: c.value })} />
          ))}
        </div>
      </fieldset>
      <fieldset class="form-group">
        <legend>Ícone</legend>
        <div class="icon-choices">
          {ICONS.map((i) => {
            const Icon = iconFor(i.value);
            return (
              <button key={i.value} type="button" class="icon-choice" aria-label={i.label} title={i.label} aria-pressed={draft.icon === i.value} onClick={() => set({ icon: i.value })}>
                <Icon size={18} aria-hidden="true" />
              </button>
            );
          })}
        </div>
      </fieldset>
    </Dialog>
  );
}
