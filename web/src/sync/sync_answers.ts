// The answers of the engine's sync actions (saveGithubForm, githubSendNow, githubDownloadNow,
// keepVersion …): a sentence, or a question to ask before calling again.
import { call } from "../bridge/bridge";
import { confirmDialog } from "../ui/confirm";

export interface SyncAnswer {
  message?: string;
  confirm?: { title: string; text: string; confirmLabel: string };
  choice?: { title: string; text: string; dates: string };
  /** The person said no to the question: nothing was done. */
  declined?: boolean;
}

/**
 * Runs `op`; when the engine asks to confirm, asks the person and runs it again with `confirmed`
 * (declined: the `declined` sentence). A version choice is handed back for the caller to show.
 */
export async function runConfirmed(op: string, args: Record<string, unknown>, declined: string): Promise<SyncAnswer> {
  const first = await call<SyncAnswer>(op, args);
  if (!first.confirm) return first;
  const yes = await confirmDialog(first.confirm.title, { text: first.confirm.text, confirmLabel: first.confirm.confirmLabel, danger: true });
  if (!yes) return { message: declined, declined: true };
  return call<SyncAnswer>(op, { ...args, confirmed: true });
}
