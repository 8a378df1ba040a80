// Saving a file the person asked for (exports, copies of the data). In a browser the content is
// downloaded under `name`; the desktop program answers the operation "saveFile" with its own dialog.
import { call } from "./bridge";
import type { HostKind } from "./host";

/** True when saved (or handed to the browser's download); false when the person cancelled. */
export async function saveFile(host: HostKind, name: string, content: string | Blob, filterLabel?: string): Promise<boolean> {
  if (host === "desktop") {
    const text = typeof content === "string" ? content : await content.text();
    return Boolean(await call("saveFile", { name, content: text, filterLabel }));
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
