// The card "Sincronização com o GitHub": where the encrypted copy goes, when it was last sent, the form
// (repository, access key, backup password, switches, advanced options) and the actions. Every action
// saves the form first; the engine checks, stores the secrets and answers the sentence shown here.
import { useEffect, useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { Card, Switch } from "../ui/controls";
import { toast } from "../ui/toast";
import { runConfirmed, type SyncAnswer } from "./sync_answers";
import { VersionChoice } from "./version_choice";

export interface GithubState {
  repo: string;
  branch: string;
  path: string;
  auto: boolean;
  syncSecrets: boolean;
  tokenStored: boolean;
  passwordStored: boolean;
  ready: boolean;
}

export interface LastSync {
  ago: string;
  at: string;
  stale: boolean;
}

type Action = "save" | "test" | "send" | "download";
const BUSY: Record<Action, string> = { save: "Salvando…", test: "Testando…", send: "Enviando…", download: "Baixando…" };
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function GithubCard({ github, lastSync }: { github: GithubState; lastSync: LastSync | null }) {
  const [repo, setRepo] = useState(github.repo);
  const [token, setToken] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [branch, setBranch] = useState(github.branch);
  const [path, setPath] = useState(github.path);
  const [auto, setAuto] = useState<boolean | null>(null);
  const [syncSecrets, setSyncSecrets] = useState<boolean | null>(null);
  const [busy, setBusy] = useState<Action | null>(null);
  const [status, setStatus] = useState<{ text: string; bad: boolean } | null>(null);
  const [choice, setChoice] = useState<SyncAnswer["choice"] | null>(null);

  // The stored repository may change under the card (a restore, another window): follow it while untouched.
  useEffect(() => setRepo((r) => (r === "" ? github.repo : r)), [github.repo]);

  const mismatch = password !== "" && confirm.length >= password.length && confirm !== password;

  const save = async (): Promise<boolean> => {
    const answer = await runConfirmed(
      "saveGithubForm",
      { repo, token, password, confirm, branch, path, auto, syncSecrets },
      "Troca de senha cancelada. A senha antiga continua valendo.",
    );
    if (answer.declined) {
      setStatus({ text: answer.message ?? "", bad: true });
      return false;
    }
    setToken("");
    setPassword("");
    setConfirm("");
    if (answer.message && answer.message !== "Configuração salva.") toast(answer.message, "success");
    return true;
  };

  const run = async (action: Action) => {
    if (busy) return;
    setBusy(action);
    setStatus(null);
    if (action === "save" && password && github.passwordStored && github.ready)
      toast("Criptografando de novo o arquivo da nuvem e os anexos com a senha nova…", "info");
    try {
      if (!(await save())) return;
      let answer: SyncAnswer = { message: "Configuração salva." };
      if (action === "test") answer = await call<SyncAnswer>("githubTestConnection");
      if (action === "send") answer = await runConfirmed("githubSendNow", {}, "Envio cancelado.");
      if (action === "download")
        answer = await runConfirmed("githubDownloadNow", {}, 'Download cancelado. Para manter os dados deste aparelho, use "Sincronizar agora".');
      if (answer.choice) setChoice(answer.choice);
      else if (answer.message) setStatus({ text: answer.message, bad: false });
    } catch (e) {
      setStatus({ text: message(e), bad: true });
    } finally {
      setBusy(null);
    }
  };

  const label = (a: Action, text: string) => (busy === a ? BUSY[a] : text);
  return (
    <Card title="Sincronização com o GitHub" class="github-card">
      <dl class="sync-status">
        <div>
          <dt>Último envio</dt>
          <dd class={lastSync?.stale ? "tone-warn" : ""}>
            <span>{lastSync ? lastSync.ago : "Não feito neste aparelho"}</span>
            {lastSync && <span class="muted small block">{lastSync.at}</span>}
          </dd>
        </div>
        <div>
          <dt>Destino</dt>
          <dd>Repositório privado no GitHub</dd>
        </div>
        <div>
          <dt>Nome do repositório</dt>
          <dd>{github.repo || "não informado"}</dd>
        </div>
      </dl>

      <form
        class="github-form"
        onSubmit={(e) => {
          e.preventDefault();
          void run("save");
        }}
      >
        <div class="field">
          <label for="gh-repo">Repositório (usuario/nome)</label>
          <input id="gh-repo" value={repo} placeholder="usuario/repositorio" autoComplete="off" spellcheck={false} aria-describedby="gh-repo-hint" onInput={(e) => setRepo(e.currentTarget.value)} />
          <span id="gh-repo-hint" class="muted small">
            Crie um repositório privado vazio, ex.: seu-usuario/lorva-dados
          </span>
        </div>
        <div class="field">
          <label for="gh-token">Chave de acesso do GitHub{github.tokenStored ? " (salva)" : ""}</label>
          <input id="gh-token"
            type="password"
            value={token}
            autoComplete="off"
            placeholder={github.tokenStored ? "•••••••• (deixe vazio para manter)" : "github_pat_…"}
            aria-describedby="gh-token-hint"
            onInput={(e) => setToken(e.currentTarget.value)}
          />
          <span id="gh-token-hint" class="muted small">
            Fica salva só neste aparelho e nunca entra no backup.
          </span>
        </div>
        <details class="fold">
          <summary>Como criar (2 min)</summary>
          <ol class="steps small">
            <li>No GitHub, crie um repositório privado vazio (ex.: lorva-dados).</li>
            <li>
              Abra{" "}
              <a href="https://github.com/settings/personal-access-tokens/new" target="_blank" rel="noopener noreferrer">
                Fine-grained tokens
              </a>{" "}
              e dê um nome.
            </li>
            <li>Em "Repository access", escolha só esse repositório.</li>
            <li>Em "Permissions", ponha "Contents" em "Read and write".</li>
            <li>Gere a chave, copie e cole aqui.</li>
          </ol>
        </details>
        <div class="field">
          <label for="gh-password">Senha do backup{github.passwordStored ? " (salva)" : ""}</label>
          <input id="gh-password"
            type="password"
            value={password}
            autoComplete="new-password"
            placeholder={github.passwordStored ? "" : "mínimo 8 caracteres"}
            aria-describedby="gh-password-hint"
            onInput={(e) => setPassword(e.currentTarget.value)}
          />
          <span id="gh-password-hint" class="muted small">
            Use a mesma senha no computador e no celular. Fica salva só neste aparelho. Se perder, o backup na nuvem não pode ser aberto.
          </span>
        </div>
        {password !== "" && (
          <div class="field">
          <label for="gh-confirm">{github.passwordStored ? "Confirme a senha nova" : "Confirme a senha"}</label>
          <input id="gh-confirm"
              type="password"
              value={confirm}
              autoComplete="new-password"
              aria-invalid={mismatch}
              aria-describedby="gh-confirm-hint"
              onInput={(e) => setConfirm(e.currentTarget.value)}
            />
            <span id="gh-confirm-hint" class={"small " + (mismatch ? "tone-bad" : "muted")}>
              {mismatch
                ? "As senhas não conferem."
                : github.passwordStored
                  ? "Trocar a senha criptografa de novo o arquivo e os anexos que já estão na nuvem."
                  : "Digite a mesma senha de novo. Guarde em um gerenciador de senhas."}
            </span>
          </div>
        )}
        <Switch
          checked={auto ?? github.auto}
          onChange={setAuto}
          label="Sincronizar automaticamente (baixa ao abrir, envia 15s após cada alteração)"
        />
        <Switch
          checked={syncSecrets ?? github.syncSecrets}
          onChange={setSyncSecrets}
          label="Levar também as chaves do Open Finance e do servidor, criptografadas"
          hint="Conexões do Open Finance, perfil e configurações sempre vão. A chave de acesso do GitHub e a senha do backup nunca vão: são elas que abrem o backup."
        />
        <details class="fold">
          <summary>Opções avançadas</summary>
          <div class="field">
          <label for="gh-branch">Branch</label>
          <input id="gh-branch" value={branch} placeholder="main" autoComplete="off" spellcheck={false} aria-describedby="gh-branch-hint" onInput={(e) => setBranch(e.currentTarget.value)} />
            <span id="gh-branch-hint" class="muted small">
              Normalmente main.
            </span>
          </div>
          <div class="field">
          <label for="gh-path">Caminho do arquivo</label>
          <input id="gh-path" value={path} placeholder="backup.enc.json" autoComplete="off" spellcheck={false} aria-describedby="gh-path-hint" onInput={(e) => setPath(e.currentTarget.value)} />
            <span id="gh-path-hint" class="muted small">
              Nome do arquivo dentro do repositório.
            </span>
          </div>
        </details>
        <div class="button-row">
          <button class="btn" type="submit" disabled={busy !== null}>
            {label("save", "Salvar")}
          </button>
          <button class="btn" type="button" disabled={busy !== null} onClick={() => void run("test")}>
            {label("test", "Testar conexão")}
          </button>
        </div>
      </form>

      <div class="sync-actions">
        <button class="btn primary" type="button" disabled={busy !== null} onClick={() => void run("send")}>
          {github.ready ? label("send", "Sincronizar agora") : label("send", "Configurar backup")}
        </button>
        <button class="btn" type="button" disabled={busy !== null || !github.ready} onClick={() => void run("download")}>
          {label("download", "Baixar do GitHub")}
        </button>
        <p class="muted small">
          {!github.ready
            ? "Antes, informe o repositório, a chave de acesso e a senha do backup."
            : "Envia agora uma cópia criptografada dos dados. " +
              (github.auto ? "Com a sincronização automática ligada, envia sozinho a cada mudança." : "A sincronização automática está desligada.")}
        </p>
      </div>
      <p class={"sync-line " + (status?.bad ? "tone-bad" : "")} role="status" aria-live="polite">
        {status?.text ?? ""}
      </p>
      {choice && (
        <VersionChoice
          choice={choice}
          onDone={(text) => {
            setChoice(null);
            if (text) setStatus({ text, bad: false });
          }}
        />
      )}
    </Card>
  );
}
