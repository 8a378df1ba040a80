// "Cancelar" on a form: a changed form asks before what was filled in is dropped.
import { confirmDialog } from "../../ui/confirm";

export async function cancel(dirty: boolean, close: () => void): Promise<void> {
  if (dirty && !(await confirmDialog("Descartar alterações?", { text: "O que você preencheu será perdido.", confirmLabel: "Descartar", danger: true }))) return;
  close();
}
