// The home banner: an optional update not snoozed, or a mandatory one while in consult mode. A press
// opens the release notes.
import { openSheet, pending, useUpdate } from "./update_store";

export function UpdateBanner() {
  const s = useUpdate();
  const u = s.engine;
  if (!pending(u)) return null;
  const mandatory = u.kind === "mandatory";
  if (mandatory ? !s.consult : !u.banner) return null;
  return (
    <button type="button" class="update-banner" onClick={openSheet}>
      <span class={"overline" + (mandatory ? " tone-bad" : "")}>{mandatory ? "Atualização necessária" : "Atualização"}</span>
      <span>
        Versão {u.manifest.version} disponível · {u.sizeText}
      </span>
    </button>
  );
}
