// "Mudar a divisão": the presets (the current one highlighted; choosing one applies it, with undo, and
// closes the dialog) and one whole percentage per group, saved as it is typed. The engine says when the
// three do not add up to 100.
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { NumberInput } from "../../ui/number_input";
import { toast } from "../../ui/toast";
import { runAction } from "../income/page_action";

export interface SplitView {
  split: { essenciais: number; lazer: number; futuro: number; sum: number; note: string | null };
  presets: { name: string; values: number[]; current: boolean }[];
}

const GROUPS = [
  { key: "essenciais", label: "Essenciais" },
  { key: "lazer", label: "Lazer e desejos" },
  { key: "futuro", label: "Futuro" },
] as const;

export function SplitDialog({ view, onClose }: { view: SplitView; onClose: () => void }) {
  const setGroup = (key: string, value: number) =>
    void call("setBudgetSplit", { [key]: value }).catch((e: Error) => toast(e.message, "error"));
  // The dialog closes on a preset so that the toast's "Desfazer" can be reached.
  const applyPreset = async (preset: string) => {
    if (await runAction("setBudgetSplit", { preset })) onClose();
  };
  return (
    <Dialog
      open
      title="Mudar a divisão"
      onClose={onClose}
      footer={
        <div class="actions end">
          <button class="btn primary" onClick={onClose}>
            Pronto
          </button>
        </div>
      }
    >
      <div class="preset-chips" role="group" aria-label="Divisões prontas">
        {view.presets.map((p) => (
          <button key={p.name} type="button" class={"chip" + (p.current ? " on" : "")} aria-pressed={p.current} onClick={() => void applyPreset(p.name)}>
            {p.name}
          </button>
        ))}
      </div>
      <div class="split-fields">
        {GROUPS.map((g) => (
          <div class="field" key={g.key}>
            <label for={"split-" + g.key}>{g.label}</label>
            <NumberInput id={"split-" + g.key} value={view.split[g.key]} min={0} max={100} suffix="%" onChange={(v) => setGroup(g.key, Math.round(v))} />
          </div>
        ))}
      </div>
      {view.split.note && (
        <p class="tone-warn" role="status">
          {view.split.note}
        </p>
      )}
    </Dialog>
  );
}
