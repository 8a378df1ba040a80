// "Movimentar": put money into a goal or take it out. Only the goal's counter changes; the engine
// refuses an empty amount or more than is saved, and the message shows under the amount.
import { useState } from "preact/hooks";
import { call, EngineError } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { useMoney } from "../../ui/money";
import { toast } from "../../ui/toast";
import { Field, Toggle } from "../income/field";
import { tell, type ActionAnswer } from "../income/page_action";
import type { GoalCardView } from "./goal_types";

export function MoveDialog({ goal, onClose }: { goal: GoalCardView; onClose: () => void }) {
  const money = useMoney();
  const [mode, setMode] = useState<"guardar" | "retirar">("guardar");
  const [amount, setAmount] = useState(0);
  const [error, setError] = useState<string | undefined>();
  const submit = async () => {
    try {
      tell(await call<ActionAnswer>("moveGoal", { goal: goal.id, mode, amount }));
      onClose();
    } catch (e) {
      if (e instanceof EngineError && e.field === "amount") {
        setError(e.message);
        document.getElementById("move-amount")?.focus();
      } else toast(e instanceof Error ? e.message : String(e), "error");
    }
  };
  const verb = mode === "guardar" ? "Guardar" : "Retirar";
  return (
    <Dialog
      open
      title={"Movimentar: " + goal.name}
      dirty={amount > 0}
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={
        <div class="actions end">
          <button class="btn ghost" onClick={onClose}>
            Cancelar
          </button>
          <button class="btn primary" onClick={() => void submit()}>
            {verb}
          </button>
        </div>
      }
    >
      <Toggle
        label="Movimento"
        value={mode}
        onChange={(m) => {
          setMode(m);
          setError(undefined);
        }}
        options={[
          { value: "guardar", label: "Guardar" },
          { value: "retirar", label: "Retirar" },
        ]}
      />
      <Field id="move-amount" label={mode === "guardar" ? "Quanto guardar" : "Quanto retirar"} hint={"Guardado hoje: " + money(goal.saved)} error={error}>
        <MoneyInput id="move-amount" value={amount} onChange={setAmount} />
      </Field>
      <p class="note">Guardar aqui só atualiza a meta: não entra como aporte do mês. Para contar no orçamento, registre um aporte em Investimentos.</p>
    </Dialog>
  );
}
