// The signed-in account page: who, where the copy lives and how fresh it is, connected devices, the
// security actions, leaving and deleting.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { confirmDialog } from "../../ui/confirm";
import { toast } from "../../ui/toast";
import { Card } from "../../ui/controls";
import { errorText, olderThanDays, sinceText, sizeText, type AccountDevice, type AccountState, type AccountView } from "./account_model";

export type AccountScreen = "verify" | "storage" | "password" | "newcode" | "delete";

function Devices({ now }: { now: string }) {
  const [devices, setDevices] = useState<AccountDevice[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const load = () =>
    call<{ devices: AccountDevice[] }>("accountDevices").then(
      (a) => setDevices(a.devices),
      (e) => setError(errorText(e)),
    );
  useEffect(() => void load(), []);
  const disconnect = async (d: AccountDevice) => {
    const yes = await confirmDialog(`Desconectar ${d.device}?`, { text: "Esse aparelho para de sincronizar até entrar de novo. Os dados dele continuam lá.", confirmLabel: "Desconectar", danger: true });
    if (!yes) return;
    try {
      await call("accountDisconnect", { id: d.id });
      await load();
    } catch (e) {
      toast(errorText(e), "error");
    }
  };
  return (
    <Card title="Aparelhos conectados">
      {error ? (
        <p class="tone-bad">{error}</p>
      ) : !devices ? (
        <p class="muted">Carregando aparelhos…</p>
      ) : (
        <ul class="account-devices">
          {devices.map((d) => (
            <li key={d.id}>
              <span class="row-main">
                <span class="row-name">{d.device}</span>
                <span class="row-sub">{d.current ? "Este aparelho" : `Ativo ${sinceText(d.seenAt, now)}`}</span>
              </span>
              {!d.current && (
                <button class="btn small" onClick={() => void disconnect(d)} aria-label={`Desconectar ${d.device}`}>
                  Desconectar
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

const SYNC_TEXT: Record<string, string> = {
  conflict: "Este aparelho e a nuvem mudaram desde a última sincronização. Escolha qual manter em Conta e armazenamento › Sincronizar agora.",
};

export function AccountHome({ view, open, onLeft }: { view: AccountView; open: (s: AccountScreen) => void; onLeft: () => void }) {
  const [state, setState] = useState<AccountState | null>(null);
  const [now, setNow] = useState<string | null>(null);
  const [syncing, setSyncing] = useState(false);
  useEffect(() => {
    void call<string>("nowIso").then(setNow, () => {});
    void call<AccountState>("accountState").then(setState, () => setState({}));
  }, []);

  const syncNow = async () => {
    if (view.storage === "local") return toast("A cópia não está configurada neste aparelho.", "error");
    setSyncing(true);
    try {
      const result = await call<string>("syncNow");
      if (result === "conflict") toast(SYNC_TEXT.conflict, "error");
      else toast("Sincronizado.");
    } catch (e) {
      toast(errorText(e), "error");
    }
    setSyncing(false);
  };
  const leave = async () => {
    const yes = await confirmDialog("Sair da conta?", { text: "Os dados continuam neste aparelho, protegidos pelo PIN. A sincronização para até você entrar de novo.", confirmLabel: "Sair" });
    if (!yes) return;
    try {
      await call("accountLogOut");
      onLeft();
    } catch (e) {
      toast(errorText(e), "error");
    }
  };

  const stale = view.lastSync && now ? olderThanDays(view.lastSync, now, 7) : false;
  return (
    <div class="account-home">
      <Card>
        <div class="account-who">
          <span class="account-initial" aria-hidden="true">
            {view.initial}
          </span>
          <div>
            {view.name && <strong class="account-name">{view.name}</strong>}
            <span class="muted">{view.email}</span>
          </div>
        </div>
      </Card>
      {state?.verified === false && (
        <Card class="account-warn" title="Confirme seu e-mail">
          <p>A cópia no Lorva só começa a sincronizar depois disso. Os dados deste aparelho continuam salvos aqui.</p>
          <button class="btn primary" onClick={() => open("verify")}>
            Digitar o código
          </button>
        </Card>
      )}
      <Card title="Cópia dos dados">
        <dl class="account-facts">
          <dt>Guardada em</dt>
          <dd>{view.storageName}</dd>
          {view.storage !== "local" && (
            <>
              <dt>Sincronização</dt>
              <dd class={stale ? "tone-warn" : ""}>{view.lastSync && now ? `Sincronizado ${sinceText(view.lastSync, now)}` : "Ainda não sincronizado"}</dd>
            </>
          )}
          {view.storage === "lorva" && typeof state?.used === "number" && (
            <>
              <dt>Tamanho</dt>
              <dd>{sizeText(state.used)}</dd>
            </>
          )}
          <dt>Proteção</dt>
          <dd>AES-256, chave só nos seus aparelhos</dd>
        </dl>
        <div class="account-actions">
          <button class="btn primary" disabled={syncing} onClick={() => void syncNow()}>
            {syncing ? "Sincronizando…" : "Sincronizar agora"}
          </button>
          <button class="btn" onClick={() => open("storage")} aria-describedby="account-storage-hint">
            Trocar armazenamento
          </button>
        </div>
        <p id="account-storage-hint" class="muted small">
          Lorva, GitHub ou só neste aparelho
        </p>
      </Card>
      {now && <Devices now={now} />}
      <Card title="Segurança">
        <div class="account-actions column">
          <button class="btn" onClick={() => open("password")}>
            Trocar senha
          </button>
          <button class="btn" onClick={() => open("newcode")} aria-describedby="account-newcode-hint">
            Gerar novo código de recuperação
          </button>
          <p id="account-newcode-hint" class="muted small">
            O código atual para de valer
          </p>
        </div>
      </Card>
      <Card>
        <div class="account-actions column">
          <button class="btn" onClick={() => void leave()}>
            Sair da conta
          </button>
          <p class="muted small">Os dados continuam neste aparelho, protegidos pelo PIN.</p>
          <button class="btn danger-outline" onClick={() => open("delete")}>
            Apagar conta e cópia na nuvem
          </button>
        </div>
      </Card>
    </div>
  );
}
