// The read-only list of an owner's attachments ("bill:{id}" …) in detail views; each opens the viewer
// without the kind select or "Excluir".
import { Paperclip } from "lucide-preact";
import { useState } from "preact/hooks";
import { useView } from "../ui/data";
import { AttachmentViewer } from "./attachment_viewer";
import { type AttachmentRow } from "./model";
import { Thumbnails } from "./thumbnails";

export function AttachmentList({ owner }: { owner: string }) {
  const { data } = useView<AttachmentRow[]>("attachmentsOf", { owner });
  const [open, setOpen] = useState<AttachmentRow | null>(null);
  if (!data || data.length === 0) return null;
  return (
    <section class="attachment-list" aria-labelledby={"anexos-" + owner}>
      <h3 id={"anexos-" + owner}>
        <Paperclip size={16} aria-hidden="true" /> Anexos
      </h3>
      <Thumbnails rows={data} onOpen={setOpen} />
      {open && <AttachmentViewer record={open} readOnly onClose={() => setOpen(null)} />}
    </section>
  );
}
