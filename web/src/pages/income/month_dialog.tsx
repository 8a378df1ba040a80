// The month dialog: what actually arrived from one income in one month, and whether it arrived. The
// engine decides what changed (an equal value removes the month's adjustment) and words the toast.
import { useState } from "preact/hooks";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { useMoney } from "../../ui/money";
import { runAction } from "./page_action";
import type { IncomeCardView } from "./income_types";

export function MonthDialog({ card, month, onClose }: { card: IncomeCardView; month: string; onClose: () => void }) {
  const money = useMoney();
  const box = card.monthBox;
  const [value, setValue] = useState(box.current);
  const [received, setReceived] = useState(box.received);
  const [busy, setBusy] = useState(false);
  const dirty = Math.abs(value - box.current) >= 0.005 || received !== box.received;
  const diff = value - box.planned;
  const save = async (useNet: number | null) => {
    setBusy(true);
    const answer = await runAction("saveIncomeMonth", { income: card.id, month, value: useNet, received });
    setBusy(false);
    if (answer) onClose();
  };
  return (
    <Dialog
      open
      title={box.title}
      dirty={dirty}
      onClose={onClose}
      onSubmit={() => void save(value)}
      footer={
        <div class="actions end">
          {box.hasOverride && (
            <button class="btn ghost" disabled={busy} onClick={() => void save(null)}>
              Usar o previsto
            </button>
          )}
          <button class="btn ghost" onClick={onClose}>
            Cancelar
          </button>
          <button class="btn primary" disabled={busy} onClick={() => void save(value)}>
            Salvar
          </button>
        </div>
      }
    >
      <div class="month-box">
        <p>
          Previsto (líquido) <strong>{money(box.planned)}</strong>
        </p>
        <p class="muted small">
          Bruto {money(box.gross)} · Descontos − {money(box.deductions)}
        </p>
        <p class="muted small">{box.dateText}</p>
      </div>
      <div class="field">
        <label for="income-month-value">Quanto caiu na conta neste mês?</label>
        <MoneyInput id="income-month-value" value={value} onChange={setValue} />
        <span class="field-hint">Recebeu mais (hora extra, bônus) ou menos (falta, desconto extra)? Coloque o valor real. Os outros meses continuam com o previsto.</span>
        {Math.abs(diff) >= 0.005 && (
          <span class={diff > 0 ? "tone-good" : "tone-warn"}>
            {(diff > 0 ? "+ " : "− ") + money(Math.abs(diff)) + " em relação ao previsto"}
          </span>
        )}
      </div>
      <label class="check-row">
        <input type="checkbox" checked={received} onChange={(e) => setReceived(e.currentTarget.checked)} /> Já recebi
      </label>
    </Dialog>
  );
}
