// "Baixar cópia dos dados" and "Baixar dados brutos": copies the person can keep when a screen fails.
import { call } from "../bridge/bridge";
import type { HostKind } from "../bridge/host";
import { saveFile } from "../bridge/save_file";

export const SAVED = "Cópia dos dados salva.";
export const NOT_SAVED = "Não foi possível salvar a cópia. Tente de novo.";

/** The whole document as indented JSON, without the PIN's hash, salt and length. */
export function recoveryText(document: Record<string, unknown>): string {
  const settings = { ...((document.settings as Record<string, unknown>) ?? {}) };
  delete settings.pinHash;
  delete settings.pinSalt;
  delete settings.pinLength;
  return JSON.stringify({ ...document, settings }, null, 2);
}

async function today(): Promise<string> {
  return call<string>("todayIso");
}

/** Saves the recovery copy; returns the result line to show. */
export async function saveRecoveryCopy(host: HostKind): Promise<string | null> {
  try {
    const document = await call<Record<string, unknown>>("getDocument");
    const saved = await saveFile(host, `lorva-recuperacao-${await today()}.json`, recoveryText(document));
    return saved ? SAVED : null;
  } catch {
    return NOT_SAVED;
  }
}

/** Saves the stored text exactly as it is; returns the result line to show. */
export async function saveRawCopy(host: HostKind, raw: string): Promise<string | null> {
  try {
    const saved = await saveFile(host, `lorva-dados-brutos-${await today()}.json`, raw);
    return saved ? SAVED : null;
  } catch {
    return NOT_SAVED;
  }
}
