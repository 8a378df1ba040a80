// The storage-failure screen (the data could not be opened) and its slow form (still opening after 15 s).
import { useState } from "preact/hooks";
import type { HostKind } from "../bridge/host";
import { call } from "../bridge/bridge";
import { saveRawCopy } from "./copy_of_data";

export function FailureScreen(props: { host: HostKind; slow: boolean; error?: string; raw?: string | null }) {
  const [result, setResult] = useState<string | null>(null);
  // The engine reads the data once per launch: ask it to read them again before the page starts over.
  const reload = () => {
    call("retryLoad", {})
      .catch(() => undefined)
      .finally(() => window.location.reload());
  };
  if (props.slow) {
    return (
      <main class="screen failure" role="alert">
        <div class="card">
          <h1>Seus dados estão demorando para abrir</h1>
          <p>A leitura do armazenamento deste aparelho não terminou. Feche outras abas do Lorva e tente de novo.</p>
          <div class="actions">
            <button class="btn primary" onClick={reload}>
              Tentar de novo
            </button>
          </div>
        </div>
      </main>
    );
  }
  const restart = props.host === "browser" ? "Feche e abra de novo." : "Feche o Lorva completamente e abra de novo.";
  return (
    <main class="screen failure" role="alert">
      <div class="card">
        <h1>Não foi possível abrir seus dados</h1>
        <p>
          {"Nada foi apagado: o app não grava nada enquanto esta tela estiver aberta. " +
            restart +
            " Se continuar, restaure um backup (GitHub ou arquivo) neste aparelho."}
        </p>
        <div class="actions">
          <button class="btn primary" onClick={reload}>
            Tentar de novo
          </button>
          {typeof props.raw === "string" && (
            <button class="btn" onClick={async () => setResult(await saveRawCopy(props.host, props.raw!))}>
              Baixar dados brutos
            </button>
          )}
        </div>
        {result && <p class="result-line">{result}</p>}
        <details>
          <summary>Detalhes técnicos</summary>
          <pre>{props.error}</pre>
        </details>
      </div>
    </main>
  );
}
