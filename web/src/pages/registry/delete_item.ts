// Deleting an institution or a category: the engine says what to ask (and whether the record is in
// use); once confirmed it removes the record and the toast offers "Desfazer".
import { call } from "../../bridge/bridge";
import { confirmDialog } from "../../ui/confirm";
import { toast, toastUndo } from "../../ui/toast";
import { releaseUndo } from "../../ui/payable";
import type { ActionAnswer } from "./registry_types";

export async function deleteRegistryItem(collection: "institutions" | "categories", id: string): Promise<void> {
  try {
    const asked = await call<ActionAnswer>("removeRegistryItem", { collection, id });
    const q = asked.confirm;
    if (q && !(await confirmDialog(q.title, { text: q.text, confirmLabel: q.confirmLabel, danger: q.danger ?? true }))) return;
    const r = await call<ActionAnswer>("removeRegistryItem", { collection, id, confirmed: true });
    if (r.toast && r.undo) {
      const token = r.undo;
      toastUndo(r.toast.text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), r.toast.tone, () => releaseUndo(token));
    }
  } catch (e) {
    toast(e instanceof Error ? e.message : String(e), "error");
  }
}
