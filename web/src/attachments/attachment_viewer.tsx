// One attachment on the whole screen: pictures (zoom 1× to 4×), PDF pages (the PDF library is loaded
// only when a PDF is opened), XML as text, and "Baixar" whenever the engine says the bytes can be had.
// In editors it also changes the kind and deletes with undo; the bytes go only once the undo is no
// longer offered.
import { Download, Minus, Plus } from "lucide-preact";
import { lazy, Suspense } from "preact/compat";
import { useEffect, useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { currentHost } from "../bridge/host";
import { notSavedText, saveFile } from "../bridge/save_file";
import { Dialog } from "../ui/dialog";
import { Select } from "../ui/select";
import { releaseUndo } from "../ui/payable";
import { dismiss, toast, toastUndo } from "../ui/toast";
import { KIND_LABELS, KIND_OPTIONS, fetchFile, fileAddress, isImage, isPdf, isXml, type AttachmentRow } from "./model";

const PdfPages = lazy(() => import("./pdf_pages").then((m) => ({ default: m.PdfPages })));

interface ViewerProps {
  record: AttachmentRow;
  readOnly?: boolean;
  onClose: () => void;
  /** After a delete: the undo while it is offered, then null (an open dialog leaves the toast out of reach). */
  onRemoved?: (undo: (() => void) | null) => void;
}

export function AttachmentViewer({ record, readOnly, onClose, onRemoved }: ViewerProps) {
  const [kind, setKind] = useState(record.kind);

  const download = async () => {
    try {
      const data = await call<{ data: string }>("attachmentData", { id: record.id });
      const bytes = Uint8Array.from(atob(data.data), (c) => c.charCodeAt(0));
      const host = await currentHost();
      const saved = await saveFile(host, record.name, new Blob([bytes], { type: record.type }), KIND_LABELS[kind] ?? KIND_LABELS.outro);
      // A browser's download shows itself; the desktop's dialog closes without a trace.
      if (saved && host === "desktop") toast("Arquivo salvo.", "success");
    } catch (e) {
      toast(notSavedText(e), "error");
    }
  };

  const changeKind = (value: string) => {
    setKind(value);
    const { sizeText: _s, available: _a, ...stored } = record;
    void call("upsert", { collection: "attachments", record: { ...stored, kind: value } }).catch((e: Error) => toast(e.message, "error"));
  };

  const remove = async () => {
    try {
      const r = await call<{ undo: string }>("removeWithUndo", { collection: "attachments", id: record.id });
      const token = r.undo;
      let settled = false;
      const undo = () => {
        if (settled) return;
        settled = true;
        dismiss(shown);
        void call("undo", { token }).catch((e: Error) => toast(e.message, "error"));
      };
      onClose();
      const shown = toastUndo("Anexo excluído.", undo, "info", () => {
        onRemoved?.(null);
        if (settled) return;
        settled = true;
        releaseUndo(token);
        void call("forgetAttachment", { id: record.id }).catch(() => {});
      });
      onRemoved?.(undo);
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    }
  };

  return (
    <Dialog
      open
      wide
      title={record.name}
      onClose={onClose}
      footer={
        readOnly ? undefined : (
          <div class="actions viewer-footer">
            <div class="field viewer-kind">
              <span class="label">Tipo do anexo</span>
              <Select ariaLabel="Tipo do anexo" value={kind} onChange={changeKind} options={KIND_OPTIONS} />
            </div>
            <button type="button" class="btn danger" onClick={() => void remove()}>
              Excluir
            </button>
          </div>
        )
      }
    >
      <div class="viewer">
        <p class="viewer-facts">
          <span>
            {KIND_LABELS[kind] ?? KIND_LABELS.outro} · {record.sizeText}
          </span>
          {record.available && (
            <button type="button" class="btn" onClick={() => void download()}>
              <Download size={16} aria-hidden="true" /> Baixar
            </button>
          )}
        </p>
        <Preview record={record} />
      </div>
    </Dialog>
  );
}

function Preview({ record }: { record: AttachmentRow }) {
  if (isImage(record)) return <ImagePreview record={record} />;
  if (isPdf(record))
    return (
      <Suspense fallback={<p class="muted">Abrindo o PDF…</p>}>
        <PdfPages id={record.id} />
      </Suspense>
    );
  if (isXml(record)) return <XmlPreview record={record} />;
  if (!record.available) return <MissingBytes record={record} />;
  return <p class="muted">Este tipo de arquivo não tem prévia. Use "Baixar" para abrir em outro app.</p>;
}

/** Why bytes that are not on this device cannot be shown, in the engine's words. */
function MissingBytes({ record }: { record: AttachmentRow }) {
  const [message, setMessage] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    fetchFile(record.id).then(
      () => live && setMessage("Não consegui ler este arquivo."),
      (e: Error) => live && setMessage(e.message),
    );
    return () => void (live = false);
  }, [record.id]);
  if (message === null) return <p class="muted">Carregando…</p>;
  return (
    <div class="viewer-failure" role="alert">
      <p>{message}</p>
    </div>
  );
}

function ImagePreview({ record }: { record: AttachmentRow }) {
  const [zoom, setZoom] = useState(1);
  const [failed, setFailed] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const step = (d: number) => setZoom((z) => Math.min(4, Math.max(1, z + d)));
  if (failed) return <Failure message={failed} retry={() => (setFailed(null), setAttempt((n) => n + 1))} />;
  return (
    <div class="viewer-image">
      <div class="actions">
        <button type="button" class="btn" disabled={zoom <= 1} onClick={() => step(-0.5)} aria-label="Diminuir zoom">
          <Minus size={16} aria-hidden="true" />
        </button>
        <span aria-live="polite">{String(zoom).replace(".", ",")}×</span>
        <button type="button" class="btn" disabled={zoom >= 4} onClick={() => step(0.5)} aria-label="Aumentar zoom">
          <Plus size={16} aria-hidden="true" />
        </button>
      </div>
      <div class="viewer-scroll">
        <img
          key={attempt}
          src={fileAddress(record.id) + (attempt ? "?tentativa=" + attempt : "")}
          alt={record.name}
          style={{ width: zoom === 1 ? undefined : `${zoom * 100}%`, maxWidth: zoom === 1 ? "100%" : "none" }}
          onDblClick={() => setZoom((z) => (z === 1 ? 2 : 1))}
          onError={() => void fetchFile(record.id).then(() => setFailed("Não consegui ler este arquivo."), (e: Error) => setFailed(e.message))}
        />
      </div>
    </div>
  );
}

function XmlPreview({ record }: { record: AttachmentRow }) {
  const [text, setText] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setText(null);
    fetchFile(record.id)
      .then((r) => r.text())
      .then(
        (t) => live && setText(t.replace(/>\s*</g, ">\n<")),
        (e: Error) => live && setFailed(e.message || "Não consegui ler este arquivo."),
      );
    return () => void (live = false);
  }, [record.id, attempt]);
  if (failed) return <Failure message={failed} retry={() => (setFailed(null), setAttempt((n) => n + 1))} />;
  if (text === null) return <p class="muted">Carregando…</p>;
  return (
    <pre class="viewer-text" tabIndex={0}>
      {text}
    </pre>
  );
}

export function Failure({ message, retry }: { message: string; retry: () => void }) {
  return (
    <div class="viewer-failure" role="alert">
      <p>{message}</p>
      <button type="button" class="btn" onClick={retry}>
        Tentar de novo
      </button>
    </div>
  );
}
