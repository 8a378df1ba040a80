// What the import review holds on the face: the engine's preview and the person's per-row choices,
// which survive a new classification (another institution, the switch) and are cleared by a new file.
export interface PreviewRow {
  key: string;
  date: string;
  description: string;
  amount: number;
  type: "expense" | "income";
  categoryId: string | null;
  include: boolean;
  duplicate: boolean;
  payment: boolean;
}

export interface Preview {
  fileName: string;
  format: "csv" | "ofx";
  cardInvoice: boolean;
  rows: PreviewRow[];
  summary: string;
  ignored: string | null;
  cardPaymentNotice: boolean;
}

export interface RowEdit {
  include?: boolean;
  categoryId?: string | null;
}
export type Edits = Record<string, RowEdit>;

/** The row as the person sees it: the engine's proposal with their choices on top. */
export function shown(row: PreviewRow, edits: Edits): PreviewRow {
  const e = edits[row.key];
  if (!e) return row;
  return { ...row, include: e.include ?? row.include, categoryId: row.type === "income" ? null : e.categoryId !== undefined ? e.categoryId : row.categoryId };
}

/** "Marcar/desmarcar todos": every row ticked unless all are, then none; category choices are kept. */
export function toggleAll(rows: PreviewRow[], edits: Edits): Edits {
  const allOn = rows.every((r) => shown(r, edits).include);
  const next: Edits = {};
  for (const r of rows) next[r.key] = { ...edits[r.key], include: !allOn };
  return next;
}

export function ticked(rows: PreviewRow[], edits: Edits): number {
  return rows.filter((r) => shown(r, edits).include).length;
}

/** "Importar 1 lançamento" / "Importar {n} lançamentos". */
export function importLabel(n: number): string {
  return n === 1 ? "Importar 1 lançamento" : `Importar ${n} lançamentos`;
}

/** The file's bytes as base64, in slices so that a large file does not overflow the call stack. */
export function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
