// Removing a bill with the undo toast: the engine removes it and keeps what undo needs; its attachments
// go only once the toast is gone (the engine waits for `releaseUndo`).
import { call } from "../bridge/bridge";
import { toast, toastUndo, type Tone } from "../ui/toast";
import { releaseUndo } from "../ui/payable";

interface Answer {
  toast: { text: string; tone: Tone };
  undo: string;
}

/** Resolves whether the bill was removed. */
export async function removeBillWithUndo(id: string): Promise<boolean> {
  try {
    const r = await call<Answer>("removeWithUndo", { collection: "bills", id });
    const token = r.undo;
    toastUndo(r.toast.text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), r.toast.tone, () => releaseUndo(token));
    return true;
  } catch (e) {
    toast(e instanceof Error ? e.message : String(e), "error");
    return false;
  }
}

/** Shows a saved answer's toast, with "Desfazer" when it carries an undo token. */
export function showSaved(r: { toast: { text: string; tone: Tone }; undo?: string }): void {
  const token = r.undo;
  if (!token) return void toast(r.toast.text, r.toast.tone);
  toastUndo(r.toast.text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), r.toast.tone, () => releaseUndo(token));
}
