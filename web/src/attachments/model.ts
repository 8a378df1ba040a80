// What the attachment pieces share: the record as the engine lists it, the kind labels, the address the
// bytes are served at, and reading chosen files for the engine.
export interface AttachmentRow {
  id: string;
  owner: string;
  name: string;
  kind: string;
  type: string;
  size: number;
  sizeText: string;
  remote?: boolean;
  createdAt?: string;
  /** The engine's word: the bytes are on this device or can be fetched, so they can be saved. */
  available?: boolean;
}

export const KIND_LABELS: Record<string, string> = { produto: "Foto do produto", nota: "Nota fiscal", comprovante: "Comprovante", outro: "Outro" };
export const KIND_OPTIONS = Object.entries(KIND_LABELS).map(([value, label]) => ({ value, label }));
export const ACCEPTED_TYPES = "image/*,application/pdf,.pdf,.xml,text/xml";

export const fileAddress = (id: string): string => "/api/files/" + encodeURIComponent(id);

export const isImage = (a: { type: string }): boolean => a.type.startsWith("image/");
export const isPdf = (a: { type: string; name: string }): boolean => a.type === "application/pdf" || a.name.toLowerCase().endsWith(".pdf");
export const isXml = (a: { type: string; name: string }): boolean => !isImage(a) && (a.type.includes("xml") || a.name.toLowerCase().endsWith(".xml"));

/** The file's bytes as base64, the way the engine takes them. */
export function readBase64(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ""));
    reader.onerror = () => reject(new Error("Não consegui ler " + file.name + "."));
    reader.readAsDataURL(file);
  });
}

/** The served bytes, or the engine's message as an Error. */
export async function fetchFile(id: string): Promise<Response> {
  const res = await fetch(fileAddress(id), { credentials: "same-origin" });
  if (res.ok) return res;
  let message = "Não consegui ler este arquivo.";
  try {
    const body = (await res.json()) as { error?: string };
    if (body.error) message = body.error;
  } catch {
    // not JSON: keep the general message
  }
  throw new Error(message);
}
