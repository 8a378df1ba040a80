// The attachments of a record being edited: add photos and papers, see them, open one. Adds go into the
// editor's batch, so a cancelled editor leaves nothing behind.
import { Camera, Paperclip } from "lucide-preact";
import { useRef, useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { useView } from "../ui/data";
import { useMedia } from "../ui/media";
import { COARSE_QUERY } from "../ui/select";
import { toast, type Tone } from "../ui/toast";
import { AttachmentViewer } from "./attachment_viewer";
import { type AttachmentBatch } from "./batch";
import { ACCEPTED_TYPES, readBase64, type AttachmentRow } from "./model";
import { Thumbnails } from "./thumbnails";

interface Added {
  added: number;
  toast: { text: string; tone: Tone } | null;
}

export function AttachmentBlock({ owner, defaultKind, batch }: { owner: string; defaultKind: string; batch?: AttachmentBatch }) {
  const { data, reload } = useView<AttachmentRow[]>("attachmentsOf", { owner });
  const [saving, setSaving] = useState(false);
  const [open, setOpen] = useState<AttachmentRow | null>(null);
  const [undo, setUndo] = useState<{ run: () => void } | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const camera = useRef<HTMLInputElement>(null);
  const touch = useMedia(COARSE_QUERY);
  const rows = data ?? [];

  const add = async (list: FileList | null) => {
    if (!list || list.length === 0) return;
    const chosen = Array.from(list);
    setSaving(true);
    try {
      const files = await Promise.all(chosen.map(async (f) => ({ name: f.name, type: f.type, data: await readBase64(f) })));
      const args: Record<string, unknown> = { owner, kind: defaultKind, files };
      if (batch) args.batch = await batch.number;
      const r = await call<Added>("addAttachments", args);
      if (r.toast) toast(r.toast.text, r.toast.tone);
      reload();
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    } finally {
      setSaving(false);
      if (picker.current) picker.current.value = "";
      if (camera.current) camera.current.value = "";
    }
  };

  return (
    <section class="attachment-block" aria-labelledby={"anexar-" + owner}>
      <div class="attachment-head">
        <h3 id={"anexar-" + owner}>Fotos e comprovantes</h3>
        <div class="actions">
          {touch && (
            <button type="button" class="btn" disabled={saving} onClick={() => camera.current?.click()}>
              <Camera size={16} aria-hidden="true" /> Câmera
            </button>
          )}
          <button type="button" class="btn" disabled={saving} onClick={() => picker.current?.click()}>
            <Paperclip size={16} aria-hidden="true" /> {saving ? "Salvando…" : "Anexar"}
          </button>
        </div>
        <input ref={picker} type="file" multiple accept={ACCEPTED_TYPES} hidden onChange={(e) => void add(e.currentTarget.files)} />
        <input ref={camera} type="file" accept="image/*" capture="environment" hidden onChange={(e) => void add(e.currentTarget.files)} />
      </div>
      {rows.length === 0 ? (
        <p class="muted">Foto do produto, nota fiscal (foto, PDF ou XML da NF-e) ou comprovante de pagamento.</p>
      ) : (
        <Thumbnails rows={rows} onOpen={setOpen} />
      )}
      {undo && (
        <p class="attachment-undo" role="status">
          Anexo excluído.{" "}
          <button type="button" class="btn link" onClick={() => (undo.run(), setUndo(null))}>
            Desfazer
          </button>
        </p>
      )}
      {open && <AttachmentViewer record={open} onClose={() => setOpen(null)} onRemoved={(run) => setUndo(run ? { run } : null)} />}
    </section>
  );
}
