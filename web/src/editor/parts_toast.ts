// Toasts for the engine's answers: sentences with amounts arrive as segments and are formatted (and
// masked in privacy mode) here; "Desfazer" calls the engine's undo with the answer's token.
import { call } from "../bridge/bridge";
import { toast, toastUndo, type Tone } from "../ui/toast";
import type { Segment } from "../ui/money";
import type { MoneyFormat } from "../ui/money";
import { releaseUndo } from "../ui/payable";

export interface EngineToast {
  parts?: Segment[];
  text?: string;
  tone: Tone;
}

export function toastText(t: EngineToast, money: MoneyFormat): string {
  return t.text ?? (t.parts ?? []).map((p) => ("m" in p ? money(p.m) : p.t)).join("");
}

/** Shows the answer's toast, with "Desfazer" when it carries an undo token. */
export function showAnswer(answer: { toast?: EngineToast; undo?: string; info?: string | null }, money: MoneyFormat, afterUndo?: () => void): void {
  if (answer.toast) {
    const text = toastText(answer.toast, money);
    const token = answer.undo;
    if (token)
      toastUndo(
        text,
        () =>
          void call("undo", { token }).then(
            () => afterUndo?.(),
            (e: Error) => toast(e.message, "error"),
          ),
        answer.toast.tone,
        () => releaseUndo(token),
      );
    else toast(text, answer.toast.tone);
  }
  if (answer.info) toast(answer.info, "info");
}
