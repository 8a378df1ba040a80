// The category form ("Nova categoria" / "Editar: …"): name, budget group, colour and icon, saved by
// the engine (saveCategory).
import { useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { Select } from "../../ui/select";
import { Mark } from "../../ui/mark";
import { toast } from "../../ui/toast";
import { cancel } from "./cancel";
import { ColourPicker, IconPicker } from "./look_pickers";
import type { ActionAnswer, CategoryItem } from "./registry_types";

const GROUPS = [
  { value: "essenciais", label: "Essenciais (necessidades)" },
  { value: "lazer", label: "Lazer e desejos" },
  { value: "futuro", label: "Poupança e investimentos" },
];

export function CategoryForm({ initial, onClose }: { initial: CategoryItem | null; onClose: () => void }) {
  const start = { name: initial?.name ?? "", group: initial?.group ?? "essenciais", color: initial?.color || "#5f8aa0", icon: initial?.icon || "star" };
  const [s, setS] = useState(start);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const dirty = JSON.stringify(s) !== JSON.stringify(start);
  const set = (patch: Partial<typeof s>) => setS((now) => ({ ...now, ...patch }));
  const missing = s.name.trim() === "";

  const save = async () => {
    if (missing) return setError("Informe o nome da categoria.");
    setSaving(true);
    try {
      const r = await call<ActionAnswer>("saveCategory", { category: { ...(initial ? { id: initial.id } : {}), ...s } });
      if (r.toast) toast(r.toast.text, r.toast.tone);
      onClose();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      open
      title={initial ? "Editar: " + initial.name : "Nova categoria"}
      onClose={onClose}
      dirty={dirty}
      onSubmit={() => void save()}
      footer={
        <div class="actions end">
          <button type="button" class="btn ghost" onClick={() => void cancel(dirty, onClose)}>
            Cancelar
          </button>
          <button type="button" class="btn primary" disabled={missing || saving} onClick={() => void save()}>
            Salvar
          </button>
        </div>
      }
    >
      <div class="reg-preview">
        <Mark mark={{ kind: "icon", icon: s.icon, color: s.color }} size={44} />
        <div>
          <strong>{s.name.trim() || "Pré-visualização"}</strong>
          <span class="muted small block">{GROUPS.find((g) => g.value === s.group)?.label}</span>
        </div>
      </div>
      {error && (
        <p class="reg-error" role="alert">
          {error}
        </p>
      )}
      <label class="field">
        Nome
        <input value={s.name} aria-invalid={(error !== null && missing) || undefined} onInput={(e) => set({ name: e.currentTarget.value })} />
      </label>
      <div class="reg-field">
        <span class="reg-label">Grupo do orçamento</span>
        <Select ariaLabel="Grupo do orçamento" value={s.group} onChange={(group) => set({ group })} options={GROUPS} />
        <span class="muted small">Define em qual fatia da regra 50/30/20 os gastos dessa categoria entram.</span>
      </div>
      <ColourPicker label="Cor" value={s.color} onChange={(color) => set({ color })} />
      <IconPicker label="Ícone" value={s.icon} colour={s.color} onChange={(icon) => set({ icon })} />
    </Dialog>
  );
}
