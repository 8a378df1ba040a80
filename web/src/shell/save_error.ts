// The save-failure toast: the engine announces "save-error"; the person hears of it at most once a minute.

export const SAVE_ERROR_INTERVAL_MS = 60_000;

/** The toast text for a failed save. */
export function saveErrorText(detail: string): string {
  return `Não foi possível gravar os dados neste aparelho (${detail}). Libere espaço e exporte um backup antes de continuar.`;
}

/** A gate that opens at most once per `intervalMs` of `now()`: true when a toast may be shown now. */
export function onceEvery(intervalMs: number, now: () => number): () => boolean {
  let last = -Infinity;
  return () => {
    const t = now();
    if (t - last < intervalMs) return false;
    last = t;
    return true;
  };
}

/** The detail of a "save-error" event: its message, or the event's text form. */
export function saveErrorDetail(data: unknown): string {
  if (data && typeof data === "object" && typeof (data as { message?: unknown }).message === "string") {
    return (data as { message: string }).message;
  }
  return typeof data === "string" ? data : JSON.stringify(data);
}
