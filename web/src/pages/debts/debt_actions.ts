// Deleting a debt: asks first (saying what happens to its installment bill), then the engine stops the
// bill and removes the debt, with an undo that restores both.
import { confirmDialog } from "../../ui/confirm";
import { toast } from "../../ui/toast";
import type { MoneyFormat } from "../../ui/money";
import { failure, runAction } from "../investments/action";

export async function removeDebt(id: string, name: string, linked: boolean, billName: string | null, money: MoneyFormat): Promise<boolean> {
  const text = linked && billName
    ? `A parcela "${billName}" sai de Despesas a partir deste mês (ou do próximo, se a parcela deste mês já foi paga). Os meses já pagos continuam no histórico.`
    : "Você ainda pode desfazer logo em seguida.";
  if (!(await confirmDialog(`Excluir "${name}"?`, { text, confirmLabel: "Excluir", danger: true }))) return false;
  try {
    await runAction("removeDebt", { debt: id }, money);
    return true;
  } catch (e) {
    toast(failure(e).message, "error");
    return false;
  }
}
