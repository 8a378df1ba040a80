// "Backup e sincronização": where the encrypted copy goes (the GitHub card, or a pointer to the account
// page), what a copy carries, the backup file (export sealed or plain, import), how the data are
// protected, and the danger zone (example data, erase everything). The engine does the work and keeps
// the undo of every replacement; this page asks, shows and passes the answers on.
import { useRef, useState } from "preact/hooks";
import { AlertTriangle, Download, Upload } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { currentHost } from "../../bridge/host";
import { notSavedText, saveFile } from "../../bridge/save_file";
import { GithubCard, type GithubState, type LastSync } from "../../sync/github_card";
import { confirmDialog } from "../../ui/confirm";
import { Card, PageHeader } from "../../ui/controls";
import { useView } from "../../ui/data";
import { toast } from "../../ui/toast";
import { navigate } from "../../shell/router";
import type { PageProps } from "../../shell/routes";
import { PasswordDialog } from "./password_dialog";
import { TypedConfirm, type TypedConfirmText } from "./typed_confirm";

interface DataView {
  counts: string;
  storage: { kind: "github" | "lorva" | "local"; name: string; email: string };
  github: GithubState;
  lastSync: LastSync | null;
  syncSecrets: boolean;
  cloud: boolean;
}

interface Replaced {
  toast: { text: string; ms: number };
  undo: string;
  message?: string;
}

interface ImportAnswer extends Partial<Replaced> {
  needsPassword?: boolean;
  needsConfirm?: boolean;
  cloud?: boolean;
  restored?: boolean;
}

const MAX_BYTES = 64 * 1024 * 1024;
const TOO_LARGE = "O arquivo passa de 64 MB e não pode ser importado.";
const message = (e: unknown) => (e instanceof Error && e.message ? e.message : "Arquivo inválido.");

const EXAMPLE: TypedConfirmText = {
  title: "Carregar dados de exemplo?",
  text: "Os dados atuais deste aparelho serão substituídos por dados fictícios. A sincronização automática com o GitHub e o Open Finance automático serão desligados, para os dados de exemplo não irem para a nuvem nem se misturarem com o extrato real.",
  word: "EXEMPLO",
  button: "Carregar exemplo",
};
const ERASE: TypedConfirmText = {
  title: "Apagar todos os dados deste aparelho?",
  text: "Renda, despesas, parcelas, dívidas, lançamentos, contas e cartões, categorias, investimentos e metas serão apagados. Perfil e configurações ficam, mas a sincronização automática com o GitHub e o Open Finance automático são desligados (religue quando quiser).",
  word: "APAGAR",
  button: "Apagar tudo",
};

/** The toast of a replacement, whose "Desfazer" puts the previous document back. */
function announce(r: Replaced) {
  toast(
    r.toast.text,
    "success",
    {
      label: "Desfazer",
      run: () =>
        void call("undoReplace", { token: r.undo }).then(
          () => toast("Desfeito.", "info"),
          (e: unknown) => toast(message(e), "error"),
        ),
    },
    { ms: r.toast.ms, onGone: () => void call("releaseReplace", { token: r.undo }).catch(() => {}) },
  );
}

async function save(name: string, text: string, typeName: string): Promise<void> {
  const host = await currentHost();
  try {
    const saved = await saveFile(host, name, text, typeName);
    if (saved && host === "desktop") toast("Backup salvo.", "success");
  } catch (e) {
    toast(notSavedText(e), "error");
  }
}

export default function DataPage(_: PageProps) {
  const { data: view } = useView<DataView>("view.data");
  const [exporting, setExporting] = useState(false);
  const [importWarning, setImportWarning] = useState(false);
  const [importText, setImportText] = useState<string | null>(null);
  const [importNote, setImportNote] = useState<{ text: string; bad: boolean } | null>(null);
  const [typed, setTyped] = useState<TypedConfirmText | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  if (!view) return <section class="page loading" data-route="/dados" aria-busy="true" />;

  const exportSealed = async (password: string): Promise<string | null> => {
    try {
      const file = await call<{ name: string; text: string; typeName: string }>("exportBackup", { password });
      setExporting(false);
      await save(file.name, file.text, file.typeName);
      return null;
    } catch (e) {
      return message(e);
    }
  };

  const exportPlain = async () => {
    const yes = await confirmDialog("Exportar sem senha?", {
      text: "Este arquivo fica legível para quem abrir. Prefira o backup criptografado, que só abre com a sua senha.",
      confirmLabel: "Exportar sem senha",
      danger: true,
    });
    if (!yes) return;
    try {
      const file = await call<{ name: string; text: string; typeName: string }>("exportBackup");
      await save(file.name, file.text, file.typeName);
    } catch (e) {
      toast(message(e), "error");
    }
  };

  // Opens (asking the password of a sealed file), asks before replacing, replaces. Returns an error for
  // the password dialog, or null.
  const importFile = async (text: string, password: string | null): Promise<string | null> => {
    let first: ImportAnswer;
    try {
      first = await call<ImportAnswer>("importBackup", { text, password });
    } catch (e) {
      if (password !== null) return message(e);
      setImportNote({ text: message(e), bad: true });
      return null;
    }
    if (first.needsPassword) {
      setImportText(text);
      return null;
    }
    // The password dialog stays open under the question: closing it first would take back its history
    // entry, and that step back would answer the question with a no.
    const yes = await confirmDialog("Importar este backup?", {
      text:
        "Todos os dados atuais deste aparelho serão substituídos." +
        (first.cloud ? " A nuvem não é alterada: depois você escolhe em Backup e sincronização qual versão manter." : ""),
      confirmLabel: "Importar",
      danger: true,
    });
    setImportText(null);
    if (!yes) return null;
    try {
      const done = await call<ImportAnswer>("importBackup", { text, password, replace: true });
      if (done.toast && done.undo) announce(done as Replaced);
      setImportWarning(false);
      setImportNote({ text: done.message ?? "Backup importado com sucesso.", bad: false });
    } catch (e) {
      setImportNote({ text: message(e), bad: true });
    }
    return null;
  };

  const pickFile = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setImportNote(null);
    if (file.size > MAX_BYTES) return setImportNote({ text: TOO_LARGE, bad: true });
    let text: string;
    try {
      text = await file.text();
    } catch (e) {
      return setImportNote({ text: message(e), bad: true });
    }
    await importFile(text, null);
  };

  const replaceAll = async (typedWord: string): Promise<string | null> => {
    if (!typed) return null;
    try {
      const r = await call<Replaced>(typed === EXAMPLE ? "loadExampleData" : "eraseAllData", { word: typedWord });
      setTyped(null);
      announce(r);
      return null;
    } catch (e) {
      return message(e);
    }
  };

  return (
    <section class="page data-page" data-route="/dados">
      <PageHeader title="Backup e sincronização" />
      <p class="muted">Uma cópia criptografada dos seus dados fica num repositório privado do GitHub. Só quem tem a senha do backup consegue abrir.</p>

      {view.storage.kind === "lorva" ? (
        <Card title="Destino">
          <p>
            <strong>Armazenamento do Lorva</strong>
          </p>
          <p class="muted small">
            A cópia criptografada vai para a sua conta. Situação, aparelhos e a troca de armazenamento ficam em Conta e armazenamento.
          </p>
          <button class="btn" onClick={() => navigate("/conta")}>
            Abrir Conta e armazenamento
          </button>
        </Card>
      ) : (
        <GithubCard github={view.github} lastSync={view.lastSync} />
      )}

      <Card title="O que vai na cópia">
        <ul class="copy-list">
          <li>
            <strong>Dados</strong>
            <span class="muted small block">{view.counts}</span>
          </li>
          <li>
            <strong>Anexos</strong>
            <span class="muted small block">Comprovantes e boletos que você guardou nas contas.</span>
          </li>
          <li>
            <strong>Configurações</strong>
            <span class="muted small block">
              Tema, alertas e cadastros de bancos.
              {view.syncSecrets && " As credenciais do Pluggy e do servidor vão junto, criptografadas."}
            </span>
          </li>
          <li class="excluded">
            <strong>Fica de fora: chave de acesso e senha do backup</strong>
            <span class="muted small block">A chave de acesso do GitHub, a senha do backup e o PIN nunca vão na cópia. Você informa de novo ao restaurar.</span>
          </li>
        </ul>
      </Card>

      <Card title="Arquivo no aparelho">
        <p class="muted small">Guarde um arquivo seu, criptografado com uma senha, sem depender do GitHub.</p>
        <div class="button-row">
          <button class="btn primary" onClick={() => setExporting(true)}>
            <Download size={16} aria-hidden="true" /> Exportar
          </button>
          <button class="btn" aria-expanded={importWarning} aria-controls="import-warning" onClick={() => setImportWarning(true)}>
            <Upload size={16} aria-hidden="true" /> Importar
          </button>
          <button class="btn ghost link" onClick={() => void exportPlain()}>
            Exportar sem senha
          </button>
        </div>
        {importWarning && (
          <div id="import-warning" class="warn-box">
            <p>
              <AlertTriangle size={16} aria-hidden="true" /> <strong>Tem certeza? Importar substitui tudo</strong>
            </p>
            <p class="small">Tudo o que está neste aparelho é apagado e trocado pelo conteúdo do arquivo. Exporte antes se quiser guardar o que existe hoje.</p>
            <div class="button-row">
              <button class="btn" onClick={() => setImportWarning(false)}>
                Cancelar
              </button>
              <button class="btn danger" onClick={() => picker.current?.click()}>
                Escolher arquivo e substituir
              </button>
            </div>
          </div>
        )}
        <input ref={picker} type="file" accept=".json,application/json" hidden aria-hidden="true" tabIndex={-1} onChange={(e) => void pickFile(e.currentTarget)} />
        <p class={"small " + (importNote?.bad ? "tone-bad" : "tone-good")} role="status" aria-live="polite">
          {importNote?.text ?? ""}
        </p>
      </Card>

      <details class="card fold">
        <summary>Como seus dados são protegidos</summary>
        <ul class="small protect-list">
          <li>Tudo fica guardado neste aparelho. Nenhum servidor nosso recebe nada.</li>
          <li>O backup e a sincronização são criptografados com a sua senha antes de sair do aparelho.</li>
          <li>A chave de acesso do GitHub e a senha ficam só neste aparelho e nunca entram em backups.</li>
          <li>Ative o PIN em Configurações para bloquear o app ao abrir.</li>
          <li class="muted">
            Técnico: os dados ficam num banco SQLite deste aparelho; a cópia usa AES-256-GCM com a chave derivada da senha por PBKDF2-SHA256, 310 mil iterações. Os anexos são
            criptografados do mesmo jeito.
          </li>
        </ul>
      </details>

      <details class="card fold danger-zone">
        <summary>
          Zona de perigo <span class="muted small">Trocar ou apagar todos os dados deste aparelho</span>
        </summary>
        <div class="danger-row">
          <div>
            <strong>Carregar dados de exemplo</strong>
            <p class="muted small">Troca seus dados por dados fictícios, para conhecer o app.</p>
          </div>
          <button class="btn" onClick={() => setTyped(EXAMPLE)}>
            Carregar exemplo
          </button>
        </div>
        <div class="danger-row">
          <div>
            <strong>Apagar tudo</strong>
            <p class="muted small">Apaga renda, despesas, parcelas, dívidas, lançamentos, contas e cartões, categorias, investimentos e metas deste aparelho.</p>
          </div>
          <button class="btn danger" onClick={() => setTyped(ERASE)}>
            Apagar tudo
          </button>
        </div>
      </details>

      {exporting && <PasswordDialog mode="export" onCancel={() => setExporting(false)} onSubmit={exportSealed} />}
      {importText !== null && <PasswordDialog mode="import" onCancel={() => setImportText(null)} onSubmit={(password) => importFile(importText, password)} />}
      {typed && <TypedConfirm what={typed} onCancel={() => setTyped(null)} onConfirm={replaceAll} onExport={() => setExporting(true)} />}
    </section>
  );
}
