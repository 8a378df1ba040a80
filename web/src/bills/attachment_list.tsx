// The read-only list of an owner's attachments ("bill:{id}" …) in detail views: name, kind and size.
import { FileText, Image as ImageIcon, Paperclip } from "lucide-preact";
import { useView } from "../ui/data";

interface AttachmentRow {
  id: string;
  name: string;
  kind: string;
  type: string;
  sizeText: string;
}

const KIND_LABELS: Record<string, string> = { produto: "Foto do produto", nota: "Nota fiscal", comprovante: "Comprovante", outro: "Outro" };

export function AttachmentList({ owner }: { owner: string }) {
  const { data } = useView<AttachmentRow[]>("attachmentsOf", { owner });
  if (!data || data.length === 0) return null;
  return (
    <section class="attachment-list" aria-labelledby={"anexos-" + owner}>
      <h3 id={"anexos-" + owner}>
        <Paperclip size={16} aria-hidden="true" /> Anexos
      </h3>
      <ul class="rows">
        {data.map((a) => {
          const Icon = a.type.startsWith("image/") ? ImageIcon : FileText;
          return (
            <li key={a.id} class="attachment-row">
              <Icon size={18} aria-hidden="true" />
              <span class="row-main">
                <span class="row-name">{a.name}</span>
                <span class="row-sub">{(KIND_LABELS[a.kind] ?? KIND_LABELS.outro) + " · " + a.sizeText}</span>
              </span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
