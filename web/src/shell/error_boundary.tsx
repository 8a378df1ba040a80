// Catches a page that throws while rendering and puts a card in its place, with a way out and a way to
// keep a copy of the data. Any navigation (also to the route already shown) clears it.
import { Component, type ComponentChildren } from "preact";
import { useContext, useState } from "preact/hooks";
import { navigate } from "./router";
import { removeBootNow } from "./boot_screen";
import { isModuleLoadFailure } from "./module_failure";
import { saveRecoveryCopy } from "./copy_of_data";
import { SessionContext } from "./session";

interface Props {
  /** Changes on every navigation. */
  resetKey: unknown;
  children: ComponentChildren;
}

export class ErrorBoundary extends Component<Props, { error: unknown; key: unknown }> {
  override state = { error: null as unknown, key: undefined as unknown };

  static override getDerivedStateFromProps(props: Props, state: { error: unknown; key: unknown }) {
    return props.resetKey !== state.key ? { error: null, key: props.resetKey } : null;
  }

  override componentDidCatch(error: unknown) {
    removeBootNow();
    this.setState({ error });
  }

  override render() {
    return this.state.error ? <PageFailure error={this.state.error} /> : this.props.children;
  }
}

function PageFailure({ error }: { error: unknown }) {
  const session = useContext(SessionContext);
  const [result, setResult] = useState<string | null>(null);
  const newVersion = isModuleLoadFailure(error);
  const message = error instanceof Error ? error.message : String(error);
  return (
    <section class="page failure-card card" role="alert">
      {newVersion ? (
        <>
          <h1>Nova versão disponível</h1>
          <p>O app foi atualizado. Toque em Recarregar. Seus dados continuam salvos.</p>
          <div class="actions">
            <button class="btn primary" onClick={() => window.location.reload()}>
              Recarregar
            </button>
          </div>
        </>
      ) : (
        <>
          <h1>Algo deu errado nesta tela</h1>
          <p>
            {session.locked
              ? "Seus dados continuam salvos. Tente voltar ao início ou abrir Backup e sincronização."
              : "Seus dados continuam salvos. Tente voltar ao início. Se repetir, baixe uma cópia dos dados para não perder nada."}
          </p>
          <div class="actions">
            <button class="btn primary" onClick={() => navigate("/")}>
              Voltar ao início
            </button>
          </div>
        </>
      )}
      <div class="actions">
        <button class="btn" onClick={() => navigate("/dados")}>
          Backup e sincronização
        </button>
        {!session.locked && (
          <button class="btn" onClick={async () => setResult(await saveRecoveryCopy(session.host))}>
            Baixar cópia dos dados
          </button>
        )}
      </div>
      {result && <p class="result-line">{result}</p>}
      <details>
        <summary>Detalhes técnicos</summary>
        <pre>{message}</pre>
      </details>
    </section>
  );
}
