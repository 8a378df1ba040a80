// Saving a file the person asked for (exports, copies of the data). In a browser the content is
// downloaded under `name`; the desktop program answers the operation "saveFile" with its own dialog,
// whose one file-type filter is named `filterLabel`.
import { call } from "./bridge";
import type { HostKind } from "./host";

/** True when saved (or handed to the browser's download); false when the person cancelled. */
export async function saveFile(host: HostKind, name: string, content: string | Blob, filterLabel?: string): Promise<boolean> {
  if (host === "desktop") {
    // Bytes travel as base64: a picture or a PDF is no text.
    const body = typeof content === "string" ? { content } : { data: await base64Of(content) };
    return Boolean(await call("saveFile", { name, ...body, filterLabel }));
  }
  const blob = typeof content === "string" ? new Blob([content], { type: "application/json" }) : content;
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.rel = "noopener";
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return true;
}

/** The error toast of a save that failed; the reason (the host's or the engine's) is said once. */
export function notSavedText(e: unknown): string {
  const reason = e instanceof Error ? e.message : String(e);
  return `Não foi possível salvar o arquivo (${reason}).`;
}

function base64Of(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(",") + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error("Não consegui ler o arquivo."));
    reader.readAsDataURL(blob);
  });
}
