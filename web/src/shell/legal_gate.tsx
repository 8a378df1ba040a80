// The required dialog that asks for the current terms and privacy policy to be accepted.
import { useEffect, useRef, useState } from "preact/hooks";
import { Layer } from "../ui/layer";
import { inertOutside, rememberFocus, trapTab } from "../ui/focus";
import { call } from "../bridge/bridge";
import { legalVersion } from "../pages/legal/documents";
import { toast } from "../ui/toast";

/** Whether the gate must open: the accepted version differs and no legal document is being read. */
export function legalGateOpen(settings: Record<string, unknown> | undefined, path: string): boolean {
  if (path === "/termos" || path === "/privacidade") return false;
  const accepted = (settings?.legalAccepted ?? null) as { version?: unknown } | null;
  return accepted?.version !== legalVersion;
}

export function LegalGate({ settings }: { settings: Record<string, unknown> | undefined }) {
  const [busy, setBusy] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  // Required: focus goes in and stays in, the page behind is inert, Enter cannot reach it.
  useEffect(() => {
    const restore = rememberFocus();
    const uninert = inertOutside(panel.current!);
    panel.current?.querySelector<HTMLElement>("button")?.focus();
    return () => {
      uninert();
      setTimeout(restore, 0);
    };
  }, []);
  const earlier = typeof (settings?.legalAccepted as { version?: unknown } | undefined)?.version === "string";
  const accept = async () => {
    setBusy(true);
    try {
      const at = await call<string>("nowIso");
      await call("setSettings", { patch: { legalAccepted: { version: legalVersion, at } } });
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    } finally {
      setBusy(false);
    }
  };
  return (
    <Layer>
    <div class="overlay" role="presentation">
      <div class="dialog" role="dialog" aria-modal="true" aria-labelledby="legal-title" ref={panel} onKeyDown={(e) => (e.stopPropagation(), trapTab(e, panel.current!))}>
        <h2 id="legal-title">{earlier ? "Termos e Política atualizados" : "Termos de Uso e Privacidade"}</h2>
        <p>
          {earlier
            ? "Mudamos os documentos que regem o uso do Lorva. Para continuar, leia o que mudou e confirme."
            : "Para continuar usando o Lorva, leia e aceite os documentos abaixo. Eles explicam o que o app faz, onde ficam seus dados e quais são os seus direitos."}
        </p>
        <p class="links">
          <a href="#/termos">Termos de Uso</a>
          <a href="#/privacidade">Política de Privacidade</a>
        </p>
        <div class="actions">
          <button class="btn primary" disabled={busy} onClick={accept}>
            Li e aceito
          </button>
        </div>
      </div>
    </div>
    </Layer>
  );
}
