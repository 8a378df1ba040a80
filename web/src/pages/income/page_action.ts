// The planning pages' actions: one engine call whose answer says what to tell the person (a toast,
// with "Desfazer" when the engine kept an undo token) or which fields are wrong. A refusal becomes an
// error toast and changes nothing.
import { call } from "../../bridge/bridge";
import { toast, toastUndo, type Tone } from "../../ui/toast";
import { releaseUndo } from "../../ui/payable";

export interface FieldError {
  field: string;
  message: string;
}

export interface ActionAnswer {
  toast?: { text: string; tone: Tone };
  undo?: string;
  errors?: FieldError[];
  changed?: boolean;
  id?: string;
  ended?: boolean;
}

/** Shows the answer's toast (with "Desfazer" when there is an undo token). */
export function tell(answer: ActionAnswer): void {
  if (!answer.toast) return;
  const token = answer.undo;
  if (token)
    toastUndo(answer.toast.text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), answer.toast.tone, () => releaseUndo(token));
  else toast(answer.toast.text, answer.toast.tone);
}

/** Runs the action and tells its answer; resolves null when the engine refused it (already told). */
export async function runAction(op: string, args: Record<string, unknown>): Promise<ActionAnswer | null> {
  try {
    const answer = await call<ActionAnswer>(op, args);
    if (!answer.errors) tell(answer);
    return answer;
  } catch (e) {
    toast(e instanceof Error ? e.message : String(e), "error");
    return null;
  }
}

/** Moves the focus to the first invalid field (its id is `prefix` + field). */
export function focusFirstInvalid(prefix: string, errors: FieldError[]): void {
  const first = errors[0];
  if (!first) return;
  requestAnimationFrame(() => {
    const el = document.getElementById(prefix + first.field);
    el?.focus();
  });
}

/** The error message under a field, tied to it by id. */
export function errorOf(errors: FieldError[], field: string): string | undefined {
  return errors.find((e) => e.field === field)?.message;
}
