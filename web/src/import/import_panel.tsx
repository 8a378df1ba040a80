// The statement import: choose a file, the account or card it belongs to and whether it is a card
// invoice; see every movement the engine found with its classification; untick, recategorise and
// import. The engine reads and classifies the file (nothing is written until "Importar"); the face keeps
// only the person's per-row choices. Used by the import page and by the dialog the transactions page opens.
import { useEffect, useRef, useState } from "preact/hooks";
import { FileUp } from "lucide-preact";
import { call } from "../bridge/bridge";
import { useView } from "../ui/data";
import { useMoney } from "../ui/money";
import { Select } from "../ui/select";
import { Switch } from "../ui/controls";
import { toast, toastUndo } from "../ui/toast";
import { formatDate } from "../format/dates";
import { importLabel, shown, ticked, toBase64, toggleAll, type Edits, type Preview, type PreviewRow } from "./import_state";

interface Choices {
  institutions: { id: string; name: string; kind: string }[];
  categories: { id: string; name: string }[];
}

interface ChosenFile {
  name: string;
  bytes: string;
}

interface Imported {
  added: number;
  toast: { text: string };
  undo: string;
}

/** Rows drawn at once; a long statement shows more on request. */
const PAGE_ROWS = 200;

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export interface ImportPanelProps {
  /** After a successful import. */
  onImported: () => void;
  /** Whether there is anything the person would lose by leaving. */
  onDirty?: (dirty: boolean) => void;
}

export function ImportPanel({ onImported, onDirty }: ImportPanelProps) {
  const { data: choices } = useView<Choices>("view.import");
  const money = useMoney();
  const input = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<ChosenFile | null>(null);
  const [institutionId, setInstitutionId] = useState("");
  const [cardInvoice, setCardInvoice] = useState(false);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [edits, setEdits] = useState<Edits>({});
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [limit, setLimit] = useState(PAGE_ROWS);
  const asked = useRef(0);

  useEffect(() => onDirty?.(!!preview && preview.rows.length > 0), [preview]);

  const classify = async (f: ChosenFile, institution: string, card: boolean, fileChanged: boolean) => {
    const ticket = ++asked.current;
    setBusy(f.bytes.length > 400000 ? "Lendo o arquivo… extratos longos levam alguns segundos." : "Lendo o arquivo…");
    try {
      const p = await call<Preview>("previewStatementImport", { fileName: f.name, bytes: f.bytes, institutionId: institution, cardInvoice: card, fileChanged });
      if (ticket !== asked.current) return;
      setPreview(p);
      setCardInvoice(p.cardInvoice);
      setError(null);
    } catch (e) {
      if (ticket !== asked.current) return;
      setPreview(null);
      setError(message(e));
    } finally {
      if (ticket === asked.current) setBusy(null);
    }
  };

  const choose = async (picked: File | undefined) => {
    if (!picked) return;
    const chosen = { name: picked.name, bytes: toBase64(new Uint8Array(await picked.arrayBuffer())) };
    setFile(chosen);
    setEdits({});
    setLimit(PAGE_ROWS);
    await classify(chosen, institutionId, cardInvoice, true);
  };

  const changeInstitution = (id: string) => {
    setInstitutionId(id);
    if (file) void classify(file, id, cardInvoice, false);
  };
  const changeSwitch = (on: boolean) => {
    setCardInvoice(on);
    if (file) void classify(file, institutionId, on, false);
  };
  const edit = (key: string, change: Partial<Edits[string]>) => setEdits((all) => ({ ...all, [key]: { ...all[key], ...change } }));

  const runImport = async () => {
    if (!file || !preview) return;
    setBusy("Importando…");
    try {
      const done = await call<Imported>("importStatement", { fileName: file.name, bytes: file.bytes, institutionId, cardInvoice, edits });
      setFile(null);
      setPreview(null);
      setEdits({});
      if (input.current) input.current.value = "";
      toastUndo(
        done.toast.text,
        () =>
          void call("undo", { token: done.undo }).then(
            () => toast(done.added === 1 ? "Importação desfeita: 1 lançamento removido." : `Importação desfeita: ${done.added} lançamentos removidos.`, "info"),
            (e) => toast(message(e), "error"),
          ),
        "success",
        () => void call("releaseUndo", { token: done.undo }).catch(() => {}),
      );
      onImported();
    } catch (e) {
      setError(message(e));
    } finally {
      setBusy(null);
    }
  };

  const rows = preview?.rows ?? [];
  const n = ticked(rows, edits);
  const institutionOptions = [{ value: "", label: "Nenhuma" }, ...(choices?.institutions ?? []).map((i) => ({ value: i.id, label: i.name }))];
  const categoryOptions = [{ value: "", label: "Sem categoria" }, ...(choices?.categories ?? []).map((c) => ({ value: c.id, label: c.name }))];
  const button = (
    <button type="button" class="btn primary" disabled={n === 0 || !!busy} onClick={() => void runImport()}>
      {importLabel(n)}
    </button>
  );

  return (
    <div class="import-panel">
      <div class="field">
        <span id="import-file-label">Arquivo</span>
        <input ref={input} type="file" accept=".csv,.ofx,.txt" hidden aria-labelledby="import-file-label" onChange={(e) => void choose(e.currentTarget.files?.[0])} />
        <button type="button" class="btn outline import-file" aria-describedby="import-file-hint" onClick={() => input.current?.click()}>
          <FileUp size={18} aria-hidden="true" />
          <span>{file?.name ?? "Escolher arquivo"}</span>
        </button>
        <span id="import-file-hint" class="muted small hint">
          Exporte o extrato no app do banco (Nubank, Inter, BB, PicPay… oferecem CSV ou OFX).
        </span>
      </div>
      <div class="field">
        <span id="import-origin-label">Conta / cartão de origem</span>
        <Select value={institutionId} onChange={changeInstitution} options={institutionOptions} ariaLabel="Conta / cartão de origem" />
        <span class="muted small hint">Escolha a conta ou o cartão: sem isso, transferências e a fatura do cartão não são reconhecidas.</span>
      </div>
      <Switch checked={cardInvoice} onChange={changeSwitch} label="Fatura de cartão (valores positivos são gastos)" />

      <p class="import-status" role="status" aria-live="polite">
        {busy ?? ""}
      </p>
      {error && (
        <p class="import-error" role="alert">
          {error}
        </p>
      )}

      {preview && rows.length > 0 && (
        <div class="import-review">
          <div class="import-review-head">
            <p class="import-summary">{preview.summary}</p>
            <button type="button" class="btn small ghost" onClick={() => setEdits(toggleAll(rows, edits))}>
              Marcar/desmarcar todos
            </button>
          </div>
          {preview.ignored && <p class="muted small import-ignored">{preview.ignored}</p>}
          {preview.cardPaymentNotice && !cardInvoice && (
            <p class="import-notice">
              Pagamentos de fatura contam como gasto até serem ligados a uma fatura cadastrada em Despesas ou marcados como <strong>Pagamento de fatura do cartão</strong> no lançamento.
            </p>
          )}
          <ul class="import-rows">
            {rows.slice(0, limit).map((raw) => (
              <ImportRow key={raw.key} row={shown(raw, edits)} money={money} categories={categoryOptions} onEdit={(c) => edit(raw.key, c)} />
            ))}
          </ul>
          {rows.length > limit && (
            <button type="button" class="btn small outline" onClick={() => setLimit(limit + PAGE_ROWS)}>
              Mostrar mais {Math.min(PAGE_ROWS, rows.length - limit)} de {rows.length - limit}
            </button>
          )}
        </div>
      )}
      <div class="import-actions">{button}</div>
    </div>
  );
}

function ImportRow({ row, money, categories, onEdit }: { row: PreviewRow; money: (x: number) => string; categories: { value: string; label: string }[]; onEdit: (c: { include?: boolean; categoryId?: string | null }) => void }) {
  const sign = row.type === "income" ? "+" : "−";
  return (
    <li class={"import-row" + (row.include ? "" : " off")}>
      <input type="checkbox" checked={row.include} aria-label={`Importar ${row.description}`} onChange={(e) => onEdit({ include: e.currentTarget.checked })} />
      <div class="import-row-text">
        <span class="row-name">{row.description}</span>
        <span class="muted small">
          {formatDate(row.date)} · {sign} {money(row.amount)}
          {row.duplicate && " · já lançado"}
          {row.payment && " · pagamento da fatura"}
        </span>
      </div>
      {row.type === "expense" ? (
        <Select value={row.categoryId ?? ""} onChange={(v) => onEdit({ categoryId: v || null })} options={categories} ariaLabel={`Categoria de ${row.description}`} />
      ) : (
        <span class="muted small import-income">Entrada</span>
      )}
    </li>
  );
}
