// "Já uso em outro aparelho": brings the data from the account, the GitHub copy or a backup file. The engine
// opens, checks and applies them; this page only gathers what it asks for (a password, a yes to
// replacing this device's data) and shows its messages beside the button that was pressed.
import { useEffect, useRef, useState } from "preact/hooks";
import { CloudDownload, FileUp, UserRound } from "lucide-preact";
import { call } from "../bridge/bridge";
import { confirmDialog } from "../ui/confirm";

/** The engine's answer to a restore (see restoreBackupFile and restoreFromGithub). */
interface RestoreAnswer {
  needsPassword?: boolean;
  needsConfirm?: boolean;
  restored?: boolean;
  completed?: boolean;
  name?: string;
}

type Source = "account" | "github" | "file";
const MIN_PASSWORD = 8;
const message = (e: unknown) => (e instanceof Error && e.message ? e.message : "Arquivo inválido.");

/** Asks before replacing a device that holds data; calls again with replace when the person agrees. */
async function withConfirm(run: (replace: boolean) => Promise<RestoreAnswer>, from: string): Promise<RestoreAnswer | null> {
  const first = await run(false);
  if (!first.needsConfirm) return first;
  const yes = await confirmDialog("Substituir os dados deste aparelho?", {
    text: `Os dados atuais deste aparelho serão trocados pelos ${from}.`,
    confirmLabel: "Substituir",
    danger: true,
  });
  return yes ? run(true) : null;
}

export function RestoreChooser({ onBack, onRestored }: { onBack: () => void; onRestored: (answer: RestoreAnswer) => void }) {
  const [source, setSource] = useState<Source | null>(null);
  const [email, setEmail] = useState("");
  const [accountPassword, setAccountPassword] = useState("");
  const [repo, setRepo] = useState("");
  const [token, setToken] = useState("");
  const [password, setPassword] = useState("");
  const [fileText, setFileText] = useState<string | null>(null);
  const [filePassword, setFilePassword] = useState("");
  const [needsPassword, setNeedsPassword] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const title = useRef<HTMLHeadingElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  useEffect(() => title.current?.focus(), []);
  useEffect(() => {
    if (needsPassword) passwordField.current?.focus();
  }, [needsPassword]);

  const settle = async (run: () => Promise<RestoreAnswer | null>) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await run();
      if (answer?.needsPassword) setNeedsPassword(true);
      else if (answer?.restored) return onRestored(answer);
    } catch (e) {
      setError(message(e));
    }
    setBusy(false);
  };

  const fromGithub = () =>
    settle(() => withConfirm((replace) => call<RestoreAnswer>("restoreFromGithub", { repo: repo.trim(), token: token.trim(), password, replace }), "da nuvem"));
  const fromAccount = () =>
    settle(() => withConfirm((replace) => call<RestoreAnswer>("restoreFromAccount", { email, password: accountPassword, userAgent: navigator.userAgent, replace }), "da conta"));
  const fromFile = (text: string, pass: string | null) =>
    settle(() => withConfirm((replace) => call<RestoreAnswer>("restoreBackupFile", { text, password: pass, replace }), "do arquivo"));

  const pickFile = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setNeedsPassword(false);
    setFilePassword("");
    let text: string;
    try {
      text = await file.text();
    } catch (e) {
      return setError(message(e));
    }
    setFileText(text);
    void fromFile(text, null);
  };

  const choose = (next: Source) => {
    setSource(source === next ? null : next);
    setError(null);
  };
  const errorLine = error && (
    <p class="tone-bad" role="alert">
      {error}
    </p>
  );
  const githubReady = repo.trim() !== "" && token.trim() !== "" && password.length >= MIN_PASSWORD;

  return (
    <section class="restore-chooser" aria-labelledby="restore-title">
      <h1 id="restore-title" ref={title} tabIndex={-1}>
        Já uso em outro aparelho
      </h1>
      <p class="lead">Traga seus dados da cópia de segurança.</p>
      <div class="choice-col">
        <button class={"choice" + (source === "account" ? " on" : "")} aria-expanded={source === "account"} aria-controls="restore-account" onClick={() => choose("account")}>
          <strong>
            <UserRound size={18} aria-hidden="true" />
            Conta do Lorva
          </strong>
          <span class="muted small">Entra na sua conta e traz a cópia criptografada guardada no Armazenamento do Lorva.</span>
        </button>
        <button class={"choice" + (source === "github" ? " on" : "")} aria-expanded={source === "github"} aria-controls="restore-github" onClick={() => choose("github")}>
          <strong>
            <CloudDownload size={18} aria-hidden="true" />
            Cópia no GitHub
          </strong>
          <span class="muted small">Traz tudo da cópia criptografada guardada no seu repositório privado do GitHub.</span>
        </button>
        <button class={"choice" + (source === "file" ? " on" : "")} aria-expanded={source === "file"} aria-controls="restore-file" onClick={() => choose("file")}>
          <strong>
            <FileUp size={18} aria-hidden="true" />
            Arquivo de cópia
          </strong>
          <span class="muted small">Importa um arquivo exportado pelo Lorva.</span>
        </button>
      </div>

      {source === "account" && (
        <form
          id="restore-account"
          onSubmit={(e) => {
            e.preventDefault();
            if (email.trim() !== "" && accountPassword !== "") void fromAccount();
          }}
        >
          <h2 class="sub-title">Entrar na conta</h2>
          <label class="field">
            <span>E-mail</span>
            <input type="email" value={email} autoComplete="username" spellcheck={false} onInput={(e) => setEmail(e.currentTarget.value)} />
          </label>
          <label class="field">
            <span>Senha</span>
            <input type="password" value={accountPassword} autoComplete="current-password" onInput={(e) => setAccountPassword(e.currentTarget.value)} />
          </label>
          {busy && (
            <p class="muted small" role="status">
              A chave é gerada aqui a partir da sua senha. Leva alguns segundos de propósito, para dificultar quem tenta adivinhar.
            </p>
          )}
          {errorLine}
          <button class="btn primary" type="submit" disabled={email.trim() === "" || accountPassword === "" || busy}>
            {busy ? "Entrando…" : "Entrar e trazer os dados"}
          </button>
        </form>
      )}

      {source === "github" && (
        <form
          id="restore-github"
          onSubmit={(e) => {
            e.preventDefault();
            if (githubReady) void fromGithub();
          }}
        >
          <h2 class="sub-title">Trazer dados do outro aparelho</h2>
          <p class="muted small">Use o mesmo repositório, token e senha de criptografia configurados no outro aparelho.</p>
          <label class="field">
            <span>Repositório</span>
            <input value={repo} placeholder="seu-usuario/lorva-dados" autoComplete="off" spellcheck={false} onInput={(e) => setRepo(e.currentTarget.value)} />
          </label>
          <label class="field">
            <span>Token do GitHub</span>
            <input type="password" value={token} autoComplete="off" aria-describedby="restore-token-hint" onInput={(e) => setToken(e.currentTarget.value)} />
            <span id="restore-token-hint" class="muted small">
              Fica guardado só neste aparelho.
            </span>
          </label>
          <label class="field">
            <span>Senha de criptografia</span>
            <input type="password" value={password} autoComplete="off" onInput={(e) => setPassword(e.currentTarget.value)} />
          </label>
          {errorLine}
          <button class="btn primary" type="submit" disabled={!githubReady || busy}>
            {busy ? "Baixando…" : "Restaurar dados"}
          </button>
        </form>
      )}

      {source === "file" && (
        <div id="restore-file">
          <h2 class="sub-title">Importar arquivo de backup</h2>
          <p class="muted small">Arquivo exportado em Backup e sincronização (lorva-backup-….json).</p>
          <input ref={picker} type="file" accept=".json,application/json" hidden onChange={(e) => void pickFile(e.currentTarget)} />
          <button class="btn" disabled={busy} onClick={() => picker.current?.click()}>
            Escolher arquivo
          </button>
          {needsPassword && fileText !== null && (
            <form
              onSubmit={(e) => {
                e.preventDefault();
                if (filePassword.length >= MIN_PASSWORD) void fromFile(fileText, filePassword);
              }}
            >
              <label class="field">
                <span>Senha do backup</span>
                <input type="password" value={filePassword} autoComplete="off" ref={passwordField} onInput={(e) => setFilePassword(e.currentTarget.value)} />
              </label>
              <button class="btn primary" type="submit" disabled={filePassword.length < MIN_PASSWORD || busy}>
                Abrir backup
              </button>
            </form>
          )}
          {errorLine}
        </div>
      )}

      <div class="onb-nav">
        <button class="btn ghost" onClick={onBack}>
          Voltar
        </button>
      </div>
    </section>
  );
}
