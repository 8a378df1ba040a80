// The sections of the settings page besides the profile: look, security, notices, assistant, data links
// and this device. Each control writes its one preference at once ("As mudanças são salvas na hora.").
import { useEffect, useRef, useState } from "preact/hooks";
import { ChevronRight } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { Switch } from "../../ui/controls";
import { toast } from "../../ui/toast";
import { FONTS } from "../../shell/theme/fonts";
import { PALETTES } from "../../shell/theme/palettes";
import { useWide } from "../../ui/media";
import { HomeChoices, TabChoice } from "./home_choices";
import { ChoiceGroup } from "./choice_group";
import { CustomColour } from "./custom_colour";
import { PinForm } from "./pin_form";
import { setPreference, useQueuedPreference, type SettingsView } from "./settings_view";
import { UpdateControl } from "../../shell/update/update_control";

export function LookSection({ view }: { view: SettingsView }) {
  const look = view.look;
  const wide = useWide();
  const [ownColour, setOwnColour] = useState(false);
  return (
    <div class="settings-section">
      <h2 class="sub-title">Modo</h2>
      <ChoiceGroup
        label="Modo"
        value={look.theme}
        options={[
          { id: "system", label: "Sistema" },
          { id: "light", label: "Claro" },
          { id: "dark", label: "Escuro" },
        ]}
        onPick={(id) => void setPreference("theme", id)}
      />
      <p class="muted small">Sistema segue o modo do aparelho.</p>
      <h2 class="sub-title">Cor · {look.customColor ? "Sua cor" : PALETTES.find((p) => p.id === look.palette)?.name ?? "Marinho"}</h2>
      <p class="muted small">Muda o topo, os botões e os gráficos em todas as telas.</p>
      <ChoiceGroup
        label="Cor"
        value={look.customColor || ownColour ? "sua" : look.palette}
        options={[...PALETTES.map((p) => ({ id: p.id, label: p.name })), { id: "sua", label: "Sua cor" }]}
        onPick={(id) => (id === "sua" ? setOwnColour(true) : (setOwnColour(false), void setPreference("palette", id)))}
      />
      {(look.customColor || ownColour) && <CustomColour view={view} />}
      <h2 class="sub-title">Fonte</h2>
      <p class="muted small">Vale para todo o app. Os números continuam alinhados em coluna.</p>
      <ChoiceGroup label="Fonte" value={look.font} options={FONTS.map((f) => ({ id: f.id, label: f.label, sample: "Aa Bb Cc 0123456789" }))} onPick={(id) => void setPreference("font", id)} />
      <h2 class="sub-title">Início e movimento</h2>
      <HomeChoices view={view} />
      <Switch checked={look.animations} onChange={(v) => void setPreference("animations", v)} label="Animações" hint="Movimento ao abrir as telas e nos valores." />
      {!wide && <TabChoice view={view} />}
    </div>
  );
}

export function SecuritySection({ view, pinOpen, setPinOpen }: { view: SettingsView; pinOpen: boolean; setPinOpen: (v: boolean) => void }) {
  const { pinSet, privacy } = view.security;
  return (
    <div class="settings-section">
      <Switch
        checked={pinSet || pinOpen}
        onChange={() => setPinOpen(!pinOpen)}
        label="PIN para abrir o app"
        hint={pinSet ? "Pede o PIN ao abrir o app e ao voltar do segundo plano." : "Desligado: o app abre sem proteção."}
      />
      {pinSet && !pinOpen && (
        <button class="btn ghost link" onClick={() => setPinOpen(true)}>
          Trocar ou remover o PIN
        </button>
      )}
      {pinOpen && <PinForm pinSet={pinSet} onClose={() => setPinOpen(false)} />}
      <Switch checked={privacy} onChange={(v) => void setPreference("privacy", v)} label="Modo privacidade" hint="Esconde os valores na tela até você tocar no olho." />
    </div>
  );
}

const KINDS: [string, string, string][] = [
  ["contas", "Contas a vencer", "Contas fixas, parcelas e empréstimos, nos dias marcados abaixo."],
  ["faturas", "Faturas de cartão", "Vencimento de cada fatura, nos mesmos dias."],
  ["orcamento", "Limites do orçamento", "Quando uma categoria chega a 80% do limite e quando passa."],
  ["noticias", "Notícias importantes", "Copom, IPCA, IR e os assuntos marcados mais abaixo."],
  ["versao", "Versão nova do Lorva", "Quando sair uma atualização do app."],
];
const DAYS: [number, string, string][] = [
  [15, "15 dias antes", "Para se programar com folga."],
  [7, "7 dias antes", "Aviso da conta que vence na semana que vem."],
  [3, "3 dias antes", "Lembrete para separar o dinheiro."],
  [1, "1 dia antes", "Aviso na véspera do vencimento."],
  [0, "No dia", "Aviso de manhã, no dia em que a conta vence."],
];

export function NoticesSection({ view }: { view: SettingsView }) {
  const n = view.notices;
  const topicRows = useRef<HTMLDivElement>(null);
  // A refused toggle leaves the view as it was, so the switches are put back by hand.
  const changeTopics = useQueuedPreference("newsTopics", n.newsTopics, (standing) =>
    topicRows.current?.querySelectorAll("input").forEach((el, i) => (el.checked = standing.includes(view.choices.newsTopics[i].id))),
  );
  const changeKinds = useQueuedPreference("alertKinds", n.kinds);
  const changeDays = useQueuedPreference("alertDays", n.alertDays);
  const desktop = view.device.desktop;
  const turnOn = async (on: boolean) => {
    if (on && !desktop && "Notification" in window && Notification.permission !== "granted") {
      const answer = await Notification.requestPermission().catch(() => "denied");
      if (answer !== "granted") return toast("Libere as notificações do Lorva nas configurações do aparelho ou do navegador.", "error");
    }
    await setPreference("notifications", on);
  };
  return (
    <div class="settings-section">
      <h2 class="sub-title">Neste aparelho</h2>
      <Switch
        checked={n.notifications}
        onChange={(v) => void turnOn(v)}
        label="Avisos neste aparelho"
        hint={
          n.notifications
            ? desktop
              ? "Ligado, com o Lorva aberto ou na bandeja."
              : "Ligado, com o Lorva aberto no navegador."
            : "Desligado neste aparelho. Ligue em cada aparelho onde quer receber."
        }
      />
      <h2 class="sub-title">Quais avisos receber</h2>
      {KINDS.map(([id, label, hint]) => (
        <Switch key={id} checked={n.kinds[id] !== false} onChange={(v) => void changeKinds((kinds) => ({ ...kinds, [id]: v }))} label={label} hint={hint} />
      ))}
      <Switch checked={n.allowanceAlert} onChange={(v) => void setPreference("allowanceAlert", v)} label="Quanto dá para gastar" hint="Todo dia, no horário dos avisos, quanto dá para gastar sem fechar o mês no vermelho." />
      <h2 class="sub-title">Dias de aviso dos vencimentos</h2>
      {DAYS.map(([d, label, hint]) => (
        <Switch
          key={d}
          checked={n.alertDays.includes(d)}
          onChange={(v) => void changeDays((days) => (v ? [...days.filter((x) => x !== d), d] : days.filter((x) => x !== d)))}
          label={label}
          hint={hint}
        />
      ))}
      {n.alertDays.length === 0 && <p class="tone-warn small">Nenhum dia marcado: você não vai receber avisos de vencimento.</p>}
      <h2 class="sub-title">Horário e detalhes</h2>
      <label class="field">
        <span>Horário dos avisos</span>
        <select value={String(n.alertHour)} aria-describedby="alert-hour-hint" onChange={(e) => void setPreference("alertHour", Number(e.currentTarget.value))}>
          {Array.from({ length: 16 }, (_, i) => i + 6).map((h) => (
            <option key={h} value={String(h)}>
              {String(h).padStart(2, "0")}:00
            </option>
          ))}
        </select>
        <span id="alert-hour-hint" class="muted small">
          {desktop ? "Vale para o aviso de quanto dá para gastar, com o Lorva aberto ou na bandeja." : "Vale para o aviso de quanto dá para gastar, com o Lorva aberto no navegador."}
        </span>
      </label>
      <Switch checked={n.hideValues} onChange={(v) => void setPreference("hideValues", v)} label="Esconder valores no texto da notificação" />
      <h2 class="sub-title">Assuntos das notícias</h2>
      <p class="muted small">Temas que aparecem na tela de notícias e nos avisos. Deixe pelo menos um marcado.</p>
      <div ref={topicRows}>
        {view.choices.newsTopics.map((t) => (
          <Switch key={t.id} checked={n.newsTopics.includes(t.id)} onChange={(on) => void changeTopics((topics) => (on ? [...topics.filter((x) => x !== t.id), t.id] : topics.filter((x) => x !== t.id)))} label={t.label} />
        ))}
      </div>
    </div>
  );
}

export function DalviSection({ view }: { view: SettingsView }) {
  return (
    <div class="settings-section">
      <Switch checked={view.dalvi.enabled} onChange={(v) => void setPreference("dalvi", v)} label="Resumo da Dalvi no Início" hint="A Dalvi resume o seu mês em poucas frases, com os seus próprios números." />
    </div>
  );
}

function LinkRow({ href, title, sub }: { href: string; title: string; sub: string }) {
  return (
    <li>
      <a class="more-row" href={"#" + href}>
        <span>
          <span class="row-name">{title}</span>
          <span class="row-sub">{sub}</span>
        </span>
        <ChevronRight size={18} aria-hidden="true" />
      </a>
    </li>
  );
}

export function DataLinksSection({ view }: { view: SettingsView }) {
  return (
    <ul class="more-list">
      <LinkRow href="/conta" title="Conta e armazenamento" sub={view.data.account || "Entrar ou criar conta"} />
      <LinkRow href="/dados" title="Backup e sincronização" sub={view.data.lastSync} />
      <LinkRow href="/conferencia" title="Conferência dos dados" sub="O banco e o app somam o mesmo?" />
      <LinkRow href="/open-finance" title="Open Finance" sub={view.data.openFinance} />
      <LinkRow href="/cadastros" title="Cadastros de bancos" sub="Cartões e limites" />
    </ul>
  );
}

export function DeviceSection({ view }: { view: SettingsView }) {
  const d = view.device;
  const [installed, setInstalled] = useState(false);
  useEffect(() => {
    if (d.desktop) void call<boolean>("app_installed").then(setInstalled, () => {});
  }, [d.desktop]);
  const startAtLogin = async (on: boolean) => {
    try {
      await call(on ? "autostart_enable" : "autostart_disable");
      await setPreference("launchAtLogin", on);
    } catch {
      toast("Não foi possível mudar a inicialização com o sistema.", "error");
    }
  };
  return (
    <div class="settings-section">
      {d.desktop && (
        <>
          <h2 class="sub-title">Computador</h2>
          {installed && <Switch checked={d.launchAtLogin} onChange={(v) => void startAtLogin(v)} label="Iniciar com o sistema (abre na bandeja, perto do relógio)" />}
          <Switch checked={d.keepInTray} onChange={(v) => void setPreference("keepInTray", v)} label="Ao fechar a janela, continuar em segundo plano (avisos e notícias seguem chegando)" />
          <p class="muted small">Para sair de vez, clique com o botão direito no ícone do Lorva na bandeja e escolha "Sair".</p>
        </>
      )}
      {!d.desktop && (
        <>
          <h2 class="sub-title">Instalar o app</h2>
          <p class="muted small">Funciona offline, com ícone próprio, no computador e no celular.</p>
          <ul class="small steps">
            <li>Computador: instalador do app desktop. Ou no Chrome: menu ⋮ → Instalar o Lorva.</li>
            <li>Android: no Chrome, ⋮ → Adicionar à tela inicial.</li>
            <li>iPhone: Safari → Compartilhar → Adicionar à Tela de Início (necessário para receber avisos).</li>
          </ul>
        </>
      )}
      <h2 class="sub-title">Sobre</h2>
      <p>
        Versão do Lorva <strong>{d.version}</strong>
      </p>
      <UpdateControl />
      <p class="muted small">Seus dados ficam neste aparelho. A cópia sincronizada sai daqui já criptografada.</p>
      <p class="links">
        <a href="#/termos">Termos de Uso</a> · <a href="#/privacidade">Política de Privacidade</a>
      </p>
    </div>
  );
}
