// The grid of an owner's attachments: pictures show themselves, other files an icon and their name;
// each shows its kind. Choosing one opens the viewer.
import { FileCode, FileText, File as FileIcon } from "lucide-preact";
import { KIND_LABELS, fileAddress, isImage, isPdf, isXml, type AttachmentRow } from "./model";

export function Thumbnails({ rows, onOpen }: { rows: AttachmentRow[]; onOpen: (row: AttachmentRow) => void }) {
  return (
    <ul class="attachment-grid">
      {rows.map((a) => {
        const Icon = isPdf(a) ? FileText : isXml(a) ? FileCode : FileIcon;
        const kind = KIND_LABELS[a.kind] ?? KIND_LABELS.outro;
        return (
          <li key={a.id}>
            <button type="button" class="attachment-thumb" onClick={() => onOpen(a)} aria-label={`${a.name}, ${kind}, ${a.sizeText}`}>
              {isImage(a) ? (
                <img src={fileAddress(a.id)} alt="" loading="lazy" />
              ) : (
                <span class="attachment-file">
                  <Icon size={28} aria-hidden="true" />
                  <span class="attachment-name">{a.name}</span>
                </span>
              )}
              {/* Name and kind read apart: the spoken label must contain the words on screen. */}
              {" "}
              <span class="attachment-kind">{kind}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
