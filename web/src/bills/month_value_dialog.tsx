// One month's value of a bill ("Alterar valor deste mês"). The engine decides: a value within half a
// cent of the normal one restores it; it answers the toast.
import { useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { Dialog } from "../ui/dialog";
import { MoneyInput } from "../ui/money_input";
import { useMoney } from "../ui/money";
import { toast, type Tone } from "../ui/toast";

export interface MonthValue {
  title: string;
  value: number;
  base: number;
  month: string;
  canReset: boolean;
}

interface Answer {
  toast: { text: string; tone: Tone };
}

export function MonthValueDialog({ billId, target, onClose }: { billId: string; target: MonthValue; onClose: () => void }) {
  const money = useMoney();
  const [value, setValue] = useState(target.value);
  const run = async (op: string, args: Record<string, unknown>) => {
    try {
      const r = await call<Answer>(op, { bill: billId, month: target.month, ...args });
      toast(r.toast.text, r.toast.tone);
      onClose();
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    }
  };
  return (
    <Dialog
      open
      onClose={onClose}
      title={target.title}
      dirty={Math.abs(value - target.value) > 0.004}
      onSubmit={() => void run("setBillMonthValue", { value })}
      footer={
        <>
          {target.canReset && (
            <button type="button" class="btn ghost" onClick={() => void run("resetBillMonthValue", {})}>
              Usar valor normal
            </button>
          )}
          <span class="spacer" />
          <button type="button" class="btn ghost" onClick={onClose}>
            Cancelar
          </button>
          <button type="button" class="btn primary" onClick={() => void run("setBillMonthValue", { value })}>
            Salvar
          </button>
        </>
      }
    >
      <div class="field">
        <label for="month-value">Valor só para este mês</label>
        <MoneyInput id="month-value" value={value} onChange={setValue} />
        <span class="muted small">Valor normal: {money(target.base)}</span>
      </div>
    </Dialog>
  );
}
