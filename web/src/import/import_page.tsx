// The import on a page of its own ("/importar"): the same review as the dialog, reachable by address
// and from the palette; after an import the page is ready for the next file.
import { PageHeader } from "../ui/controls";
import type { PageProps } from "../shell/routes";
import { ImportPanel } from "./import_panel";
import { IMPORT_TITLE } from "./import_dialog";

export default function ImportPage(_: PageProps) {
  return (
    <section class="page import-page" data-route="/importar">
      <PageHeader title={IMPORT_TITLE} />
      <div class="card">
        <h2 class="card-title only-wide">{IMPORT_TITLE}</h2>
        <ImportPanel onImported={() => {}} />
      </div>
    </section>
  );
}
