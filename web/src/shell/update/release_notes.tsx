// The release-notes dialog and the mandatory gate. This build does not install by itself: the primary
// action opens the installer's https address in the system browser.
import { Dialog } from "../../ui/dialog";
import { closeSheet, consultOnly, later, pending, useUpdate, type EngineUpdate, type Manifest } from "./update_store";

type Pending = EngineUpdate & { manifest: Manifest };

function versionLine(u: Pending): string {
  return ["Você tem a " + u.current, u.publishedText ? "a nova saiu em " + u.publishedText : "", u.sizeText].filter(Boolean).join(" · ");
}

function Notes({ m }: { m: Manifest }) {
  return (
    <>
      {m.notes.novidades.length > 0 && (
        <>
          <h3 class="sub-title">Novidades</h3>
          <ul class="update-notes">
            {m.notes.novidades.map((n, i) => (
              <li key={i}>{n}</li>
            ))}
          </ul>
        </>
      )}
      {m.notes.correcoes.length > 0 && (
        <>
          <h3 class="sub-title">Correções</h3>
          <ul class="update-notes">
            {m.notes.correcoes.map((n, i) => (
              <li key={i}>{n}</li>
            ))}
          </ul>
        </>
      )}
    </>
  );
}

function Footer({ u }: { u: Pending }) {
  return (
    <>
      {u.kind === "mandatory" ? (
        <button type="button" class="btn ghost" onClick={consultOnly}>
          Só consultar
        </button>
      ) : (
        <button type="button" class="btn ghost" onClick={() => void later()}>
          Depois
        </button>
      )}
      <a class="btn primary" href={u.manifest.url} target="_blank" rel="noopener noreferrer">
        Baixar o instalador pelo navegador
      </a>
    </>
  );
}

/** The dialog (when asked for) and, for a mandatory update outside consult mode, the gate. */
export function UpdateDialogs() {
  const s = useUpdate();
  const u = s.engine;
  if (!pending(u)) return null;
  const m = u.manifest;
  if (u.kind === "mandatory" && !s.consult)
    return (
      <Dialog open onClose={() => {}} required wide title={"Atualize para a " + m.version + " para continuar"} footer={<Footer u={u} />}>
        <p class="overline tone-bad update-gate">Atualização necessária</p>
        <p class="muted">{versionLine(u)}</p>
        <p>{m.reason || "Esta versão traz uma correção importante, e a que você tem deixou de ser compatível."}</p>
        <Notes m={m} />
        <p class="muted small">Em “Só consultar” você vê seus dados, mas o aviso fica no topo até atualizar.</p>
      </Dialog>
    );
  return (
    <Dialog open={s.sheet} onClose={closeSheet} title={"O que há de novo na " + m.version} footer={<Footer u={u} />}>
      <p class="muted">{versionLine(u)}</p>
      {u.kind === "mandatory" && m.reason && <p>{m.reason}</p>}
      <Notes m={m} />
    </Dialog>
  );
}
