// "Histórico de valores" of the bill editor: the periods with their values, the one-month charges, and
// the two small forms that add one of each. The engine edits the history (`billEditor` actions).
import { Trash2 } from "lucide-preact";
import { MoneyInput } from "../ui/money_input";
import { useMoney } from "../ui/money";
import type { EditorAction, EditorFacts, EditorState } from "./editor_model";

interface Props {
  history: NonNullable<EditorFacts["history"]>;
  state: EditorState;
  historyValue: number;
  chargeValue: number;
  onHistoryValue: (v: number) => void;
  onChargeValue: (v: number) => void;
  /** Changes the months of the two forms (plain fields of the state). */
  onMonths: (patch: Partial<EditorState>) => void;
  act: (action: EditorAction) => Promise<boolean>;
}

export function HistorySection({ history, state, historyValue, chargeValue, onHistoryValue, onChargeValue, onMonths, act }: Props) {
  const money = useMoney();
  const addHistory = async () => {
    if (historyValue <= 0 || !state.historyFrom) return;
    if (await act({ type: "addHistory", from: state.historyFrom, amount: historyValue })) onHistoryValue(0);
  };
  const addCharge = async () => {
    if (chargeValue <= 0 || !state.chargeMonth) return;
    if (await act({ type: "addCharge", month: state.chargeMonth, amount: chargeValue })) onChargeValue(0);
  };
  return (
    <section class="bill-history" aria-labelledby="bill-history-title">
      <h3 id="bill-history-title">Histórico de valores</h3>
      <p class="muted small">{history.subtitle}</p>
      <h4>Valor por período</h4>
      <ul class="rows history-rows">
        {history.periods.map((p) => (
          <li key={p.from} class="history-row">
            <span class="row-main">{p.label}</span>
            <span class="row-amount">{money(p.amount)}</span>
            {p.removeLabel && (
              <button type="button" class="icon-btn" aria-label={p.removeLabel} title={p.removeLabel} onClick={() => void act({ type: "removePeriod", from: p.from })}>
                <Trash2 size={16} aria-hidden="true" />
              </button>
            )}
          </li>
        ))}
        {history.charges.map((c) => (
          <li key={c.month} class="history-row">
            <span class="row-main">{c.label}</span>
            <span class="row-amount">{money(c.amount)}</span>
            <button type="button" class="icon-btn" aria-label={c.removeLabel} title={c.removeLabel} onClick={() => void act({ type: "removeCharge", month: c.month })}>
              <Trash2 size={16} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      <h4>Incluir valor de outro período</h4>
      <p class="muted small">Vale do mês escolhido até o próximo valor da lista. Ex.: R$ 29,99 a partir de jan/26 e R$ 35,99 a partir de ago/26.</p>
      <div class="field-row add-row">
        <div class="field">
          <label for="bill-historyFrom">A partir de</label>
          <input id="bill-historyFrom" type="month" value={state.historyFrom} onChange={(e) => onMonths({ historyFrom: e.currentTarget.value })} />
        </div>
        <div class="field">
          <label for="bill-historyValue">Valor do período</label>
          <MoneyInput id="bill-historyValue" value={historyValue} onChange={onHistoryValue} onEnter={() => void addHistory()} />
        </div>
        <button type="button" class="btn outline" disabled={historyValue <= 0 || !state.historyFrom} onClick={() => void addHistory()}>
          Incluir
        </button>
      </div>
      <h4>Cobrança diferente em um mês só</h4>
      <div class="field-row add-row">
        <div class="field">
          <label for="bill-chargeMonth">Mês</label>
          <input id="bill-chargeMonth" type="month" min={history.chargeMin} value={state.chargeMonth} onChange={(e) => onMonths({ chargeMonth: e.currentTarget.value })} />
        </div>
        <div class="field">
          <label for="bill-chargeValue">Valor no mês</label>
          <MoneyInput id="bill-chargeValue" value={chargeValue} onChange={onChargeValue} onEnter={() => void addCharge()} />
        </div>
        <button type="button" class="btn outline" disabled={chargeValue <= 0 || !state.chargeMonth} onClick={() => void addCharge()}>
          Incluir
        </button>
      </div>
    </section>
  );
}
