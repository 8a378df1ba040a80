// The purchase sheet's and the editor's answer when their view could not be read.
import { Dialog } from "../../ui/dialog";

export function LoadFailure({ error, onClose }: { error: string; onClose: () => void }) {
  return (
    <Dialog open onClose={onClose} title="Compra parcelada">
      <p class="field-error" role="alert">
        {error}
      </p>
    </Dialog>
  );
}
