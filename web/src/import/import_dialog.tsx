// The import in a dialog, as the transactions page opens it ("Importar extrato", or the address
// "/lancamentos?importar=1"): the dialog counts as dirty while there are rows to review.
import { useState } from "preact/hooks";
import { Dialog } from "../ui/dialog";
import { ImportPanel } from "./import_panel";

export const IMPORT_TITLE = "Importar extrato (CSV ou OFX)";

export function StatementImportDialog({ onClose }: { onClose: () => void }) {
  const [dirty, setDirty] = useState(false);
  return (
    <Dialog open onClose={onClose} title={IMPORT_TITLE} wide dirty={dirty}>
      <ImportPanel onImported={onClose} onDirty={setDirty} />
    </Dialog>
  );
}
