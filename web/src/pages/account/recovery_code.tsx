// The recovery code on screen: six groups of four, to copy or save as a text file.
import { useEffect, useState } from "preact/hooks";
import { notSavedText, saveFile } from "../../bridge/save_file";
import { currentHost, type HostKind } from "../../bridge/host";
import { toast } from "../../ui/toast";

export function RecoveryCode({ code }: { code: string }) {
  const [host, setHost] = useState<HostKind>("browser");
  useEffect(() => void currentHost().then(setHost, () => {}), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      toast("Código copiado.");
    } catch {
      toast("Não deu para copiar. Anote à mão.", "error");
    }
  };
  const save = () =>
    void saveFile(host, "lorva-codigo-de-recuperacao.txt", new Blob([`Código de recuperação do Lorva\n${code}\n`], { type: "text/plain" }), "Código de recuperação").catch(
      (e: unknown) => toast(notSavedText(e), "error"),
    );
  return (
    <div class="recovery-code">
      <p class="recovery-groups">
        <span class="sr-only">{`Código de recuperação: ${code}`}</span>
        {code.split("-").map((g, i) => (
          <span key={i} aria-hidden="true">
            {g}
          </span>
        ))}
      </p>
      <div class="account-actions">
        <button class="btn" onClick={() => void copy()}>
          Copiar
        </button>
        <button class="btn" onClick={save}>
          Salvar em arquivo
        </button>
      </div>
    </div>
  );
}
