// The settings control under "Sobre": with a pending release, "Atualizar para a {version}" opens the
// release notes; otherwise "Procurar atualização" runs a check now and says how it went. Absent when
// this program has no update store.
import { check, openSheet, pending, useUpdate } from "./update_store";

export function UpdateControl() {
  const s = useUpdate();
  const u = s.engine;
  if (!u?.enabled) return null;
  if (pending(u))
    return (
      <p>
        <button type="button" class="btn primary" onClick={openSheet}>
          Atualizar para a {u.manifest.version}
        </button>
      </p>
    );
  return (
    <p class="update-control">
      <button type="button" class="btn" disabled={s.checking} onClick={() => void check(true)}>
        {s.checking ? "Procurando…" : "Procurar atualização"}
      </button>
      <span role="status" class="muted small">
        {s.checking ? "" : s.asked === "failed" ? "Não deu para procurar agora." : s.asked === "latest" ? "Você está na versão mais nova." : ""}
      </span>
    </p>
  );
}
