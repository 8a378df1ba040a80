// The onboarding wizard: name, look, PIN, banks, assistant, summary. Looks apply at once; the rest is
// sent to the engine in one action when the person opens the app ("finishOnboarding": one stamp, and a
// second press does nothing). Wide screens show a drawn panel beside the steps. "Já uso em outro
// aparelho" opens the restore chooser in place of the steps. Redone from the settings page, the same steps
// start from the current choices and end in "redoSetup" (the data stays; restoring leads to the backup page).
import { useEffect, useRef, useState } from "preact/hooks";
import { CalendarDays, CreditCard, Landmark, Lock, MessageCircle, Palette, ShieldCheck, Sparkles, Wallet } from "lucide-preact";
import { call } from "../bridge/bridge";
import { toast } from "../ui/toast";
import { Mark } from "../ui/mark";
import { RestoreChooser } from "./restore_chooser";
import { navigate } from "./router";

/** The settings page's redo: where the wizard starts from, the PIN that allowed it, and its ending. */
export interface RedoSetup {
  name: string;
  mode: string;
  palette: string;
  dalvi: boolean;
  current: string;
  onDone: (message: string) => void;
  onRestore: () => void;
}

interface Bank {
  key: string;
  name: string;
  color: string;
  text: string;
  mark?: string;
}

const PANELS = [
  ["Seu dinheiro do mês, sem susto", "Contas, cartões e empréstimos num lugar só, com o que vence em cada dia."],
  ["Do seu jeito", "Cinco cores e três modos. Tudo muda junto, na hora."],
  ["Só você abre", "O PIN protege seus números quando o computador fica aberto."],
  ["Seus bancos, com logo", "Cada conta e cada fatura aparece com o banco ao lado."],
  ["Pergunte, a Dalvi explica.", "Ela lê o seu mês e responde em português. Quem faz as contas é o app."],
  ["Pronto para começar", "O primeiro passo é ver o que falta pagar no mês."],
];
const PANEL_ICONS = [CalendarDays, Palette, Lock, Landmark, MessageCircle, Sparkles];
const PALETTES = [
  ["marinho", "Marinho"],
  ["petroleo", "Petróleo"],
  ["grafite", "Grafite e ouro"],
  ["roxo", "Roxo"],
  ["cafe", "Café"],
] as const;
const MODES = [
  ["system", "Sistema"],
  ["light", "Claro"],
  ["dark", "Escuro"],
] as const;
const SUGGESTED = ["bb", "nubank", "picpay", "mercadopago", "itau"];
const fold = (s: string) => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();

function Panel({ step }: { step: number }) {
  const Icon = PANEL_ICONS[step];
  return (
    <aside class="onb-panel" aria-hidden="true">
      <div class="onb-art">
        <span class="art-circle a" />
        <span class="art-circle b" />
        <span class="art-card">
          <Icon size={40} />
        </span>
        <span class="art-row r1" />
        <span class="art-row r2" />
        <span class="art-row r3" />
      </div>
      <h2>{PANELS[step][0]}</h2>
      <p>{PANELS[step][1]}</p>
    </aside>
  );
}

export function Onboarding({ redo }: { redo?: RedoSetup } = {}) {
  const [step, setStep] = useState(0);
  const [name, setName] = useState(redo?.name ?? "");
  const [mode, setMode] = useState(redo?.mode ?? "system");
  const [palette, setPalette] = useState(redo?.palette ?? "marinho");
  const [pin, setPin] = useState("");
  const [first, setFirst] = useState<string | null>(null);
  const [pinStatus, setPinStatus] = useState<string | null>(null);
  const [banks, setBanks] = useState<string[]>([]);
  const [other, setOther] = useState(false);
  const [search, setSearch] = useState("");
  const [catalogue, setCatalogue] = useState<Bank[]>([]);
  const [dalvi, setDalvi] = useState(redo?.dalvi ?? true);
  const [busy, setBusy] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const restoreButton = useRef<HTMLButtonElement>(null);
  const wasRestoring = useRef(false);
  const pinDone = first !== null && pin === first && pin.length === 4;

  // Back from the chooser, keyboard focus returns to the button that opened it.
  useEffect(() => {
    if (wasRestoring.current && !restoring) restoreButton.current?.focus();
    wasRestoring.current = restoring;
  }, [restoring]);
  useEffect(() => void call<Bank[]>("bankCatalogue").then((c) => setCatalogue(c.slice(0, 27)), () => {}), []);

  const applyLook = (patch: Record<string, unknown>) => void call("setSettings", { patch, silent: true }).catch((e: Error) => toast(e.message, "error"));
  const finish = async (skip: boolean) => {
    if (busy) return;
    setBusy(true);
    try {
      if (redo) {
        const answer = await call<{ ok: boolean; error?: string; message?: string }>("redoSetup", { current: redo.current, name: name.trim(), banks, otherBank: other, dalvi, pin: pinDone ? pin : null });
        setBusy(false);
        if (!answer.ok) toast(answer.error ?? "Não deu para refazer a configuração.", "error");
        else redo.onDone(answer.message ?? "");
        return;
      }
      await call("finishOnboarding", skip ? { name: name.trim() } : { name: name.trim(), banks, otherBank: other, dalvi, pin: pinDone ? pin : null });
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
      setBusy(false);
    }
  };
  const typeDigit = (d: string) => {
    if (pinDone) return;
    const next = (pin + d).slice(0, 4);
    setPin(next);
    setPinStatus(null);
    if (next.length < 4) return;
    if (first === null) {
      setFirst(next);
      setPin("");
    } else if (next !== first) {
      setFirst(null);
      setPin("");
      setPinStatus("Os PINs não batem. Tente de novo.");
    } else setPinStatus("PIN criado");
  };
  const clearPin = () => {
    if (pinDone) {
      setFirst(null);
      setPin("");
      setPinStatus(null);
    } else setPin(pin.slice(0, -1));
  };
  const toggleBank = (key: string) => setBanks(banks.includes(key) ? banks.filter((b) => b !== key) : [...banks, key]);

  const bankButton = (b: Bank) => (
    <li key={b.key}>
      <button class={"bank-choice" + (banks.includes(b.key) ? " on" : "")} aria-pressed={banks.includes(b.key)} onClick={() => toggleBank(b.key)}>
        <Mark mark={{ kind: "bank", short: b.mark ?? b.name.slice(0, 2), color: b.color, text: b.text }} size={32} />
        <span>{b.name}</span>
      </button>
    </li>
  );
  const sorted = [...catalogue].sort((a, b) => a.name.localeCompare(b.name, "pt-BR"));
  const found = search ? sorted.filter((b) => fold(b.name).includes(fold(search))) : [];
  const marked = banks.length + (other ? 1 : 0);
  const missing = 4 - pin.length;

  const steps = [
    <>
      <h1>Bem-vindo ao Lorva</h1>
      <p class="lead">Seu dinheiro do mês, sem susto. Vamos deixar tudo pronto em poucos passos.</p>
      <label class="field">
        <span>Como quer ser chamado?</span>
        <input placeholder="Seu nome" value={name} maxLength={80} onInput={(e) => setName(e.currentTarget.value)} />
      </label>
      <ul class="highlights">
        <li>
          <CalendarDays size={20} aria-hidden="true" />
          <span>
            <strong>Contas do mês no calendário</strong> Veja o que vence em cada dia.
          </span>
        </li>
        <li>
          <CreditCard size={20} aria-hidden="true" />
          <span>
            <strong>Cartões e parcelas</strong> Acompanhe faturas, limites e o que falta pagar.
          </span>
        </li>
        <li>
          <Landmark size={20} aria-hidden="true" />
          <span>
            <strong>Empréstimos</strong> Saiba a parcela, o restante e quando termina.
          </span>
        </li>
      </ul>
      <p class="muted small">
        <ShieldCheck size={14} aria-hidden="true" /> Seus dados ficam criptografados neste aparelho. A cópia de segurança vai para o seu GitHub privado.
      </p>
      <div class="onb-actions">
        <button class="btn" ref={restoreButton} onClick={() => (redo ? (redo.onRestore(), navigate("/dados")) : setRestoring(true))}>
          Já uso em outro aparelho
        </button>
        {!redo && (
          <button class="btn ghost" onClick={() => void finish(true)}>
            Pular e abrir sem PIN
          </button>
        )}
      </div>
    </>,
    <>
      <h1>Como você quer ver o app?</h1>
      <p class="lead">Escolha e veja a mudança na hora. Dá para trocar depois em Configurações.</p>
      <h2 class="sub-title">Modo</h2>
      <p class="muted small">Sistema segue o modo do celular.</p>
      <div class="choice-row" role="radiogroup" aria-label="Modo">
        {MODES.map(([key, label]) => (
          <button key={key} role="radio" aria-checked={mode === key} class={"choice" + (mode === key ? " on" : "")} onClick={() => (setMode(key), applyLook({ theme: key }))}>
            {label}
          </button>
        ))}
      </div>
      <h2 class="sub-title">Cores do app</h2>
      <p class="muted small">Muda o topo, os botões e os gráficos em todas as telas.</p>
      <div class="choice-row" role="radiogroup" aria-label="Cores do app">
        {PALETTES.map(([key, label]) => (
          <button key={key} role="radio" aria-checked={palette === key} class={"choice swatch-" + key + (palette === key ? " on" : "")} onClick={() => (setPalette(key), applyLook({ palette: key, customColor: null }))}>
            <span class="palette-dot" data-tema={key} aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>
    </>,
    <>
      <h1>{pinDone ? "Seu PIN" : first === null ? "Crie um PIN" : "Repita o PIN"}</h1>
      <p class="lead">
        {pinDone ? "Use este PIN para abrir o app." : first === null ? "Quatro dígitos para abrir o app. Se esquecer, é preciso restaurar a cópia de segurança. Dá para pular e criar depois." : "Digite o mesmo PIN de novo para confirmar."}
      </p>
      <div class="pin-dots" role="img" aria-label={`${pin.length} de 4 dígitos`}>
        {[0, 1, 2, 3].map((i) => (
          <span key={i} class={i < pin.length || pinDone ? "on" : ""} />
        ))}
      </div>
      <p class="lock-status" role="status">
        {pinStatus ?? `Faltam ${missing} ${missing === 1 ? "dígito" : "dígitos"}. Ou toque em Pular por agora.`}
      </p>
      <div class="keypad" role="group" aria-label="Teclado numérico">
        {["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0"].map((d, i) => (d ? <button key={i} onClick={() => typeDigit(d)}>{d}</button> : <span key={i} />))}
        <button onClick={clearPin}>Apagar</button>
      </div>
    </>,
    <>
      <h1>Quais bancos você usa?</h1>
      <p class="lead">Marque os que quiser acompanhar. Dá para mudar depois.</p>
      <input class="search" placeholder="Buscar banco" aria-label="Buscar banco" value={search} onInput={(e) => setSearch(e.currentTarget.value)} />
      {search ? (
        <>
          <h2 class="sub-title">Resultados</h2>
          {found.length === 0 ? <p class="muted">Nenhum banco com esse nome</p> : <ul class="bank-list">{found.map(bankButton)}</ul>}
        </>
      ) : (
        <>
          <h2 class="sub-title">Sugeridos</h2>
          <ul class="bank-list">{SUGGESTED.map((k) => catalogue.find((b) => b.key === k)).filter((b): b is Bank => !!b).map(bankButton)}</ul>
          <h2 class="sub-title">Todos os bancos</h2>
          <ul class="bank-list">{sorted.filter((b) => !SUGGESTED.includes(b.key) && b.key !== "generic").map(bankButton)}</ul>
        </>
      )}
      <button class={"bank-choice" + (other ? " on" : "")} aria-pressed={other} onClick={() => setOther(!other)}>
        <Wallet size={20} aria-hidden="true" /> Outro banco ou carteira
      </button>
      <p class="muted">{marked === 0 ? "Nenhum banco marcado" : `${marked} ${marked === 1 ? "marcado" : "marcados"}`}</p>
      <p class="note">
        <strong>Conectar pelo Open Finance depois</strong> Para trazer saldos sozinho, vá em Mais &gt; Open Finance quando quiser.
      </p>
    </>,
    <>
      <h1>Conheça a Dalvi</h1>
      <p class="lead">A assistente do Lorva. Você pergunta em português e ela explica o seu mês. As contas continuam sendo feitas pelo app.</p>
      <ul class="highlights">
        <li>
          <span>
            <strong>Responde sobre o seu dinheiro</strong> O que vence esta semana? Quanto sobra no mês?
          </span>
        </li>
        <li>
          <span>
            <strong>Lança por você</strong> Escreva “almoço 32 no nubank” e confira antes de salvar.
          </span>
        </li>
        <li>
          <span>
            <strong>Avisa do que passou batido</strong> Cobrança repetida e assinatura esquecida.
          </span>
        </li>
      </ul>
      <div class="choice-col" role="radiogroup" aria-label="Dalvi">
        <button role="radio" aria-checked={dalvi} class={"choice" + (dalvi ? " on" : "")} onClick={() => setDalvi(true)}>
          <strong>Ligar agora</strong> <span class="muted small">Ela aparece no Início e ao lado do sino.</span>
        </button>
        <button role="radio" aria-checked={!dalvi} class={"choice" + (!dalvi ? " on" : "")} onClick={() => setDalvi(false)}>
          <strong>Deixar para depois</strong> <span class="muted small">Você liga quando quiser, em Configurações, Dalvi.</span>
        </button>
      </div>
      <p class="muted small">Ela precisa de internet para responder. Dá para desligar a qualquer hora.</p>
    </>,
    <>
      <h1>Tudo pronto</h1>
      <p class="lead">Confira o que você escolheu. Tudo pode ser mudado em Configurações.</p>
      <dl class="summary">
        <dt>Modo</dt>
        <dd>{MODES.find((m) => m[0] === mode)![1]}</dd>
        <dt>Cores do app</dt>
        <dd>{PALETTES.find((p) => p[0] === palette)![1]}</dd>
        <dt>PIN de 4 dígitos</dt>
        <dd>{pinDone ? "Criado" : "Não criado"}</dd>
        <dt>Bancos que você usa</dt>
        <dd>{marked === 0 ? "Nenhum marcado" : marked}</dd>
        <dt>Dalvi</dt>
        <dd>{dalvi ? "Ligada" : "Desligada"}</dd>
      </dl>
    </>,
  ];

  const next = () => setStep(step + 1);
  if (restoring)
    return (
      <main class="onboarding" data-screen="onboarding">
        <Panel step={0} />
        <div class="onb-steps">
          <RestoreChooser
            onBack={() => setRestoring(false)}
            onRestored={(answer) => {
              // A completed profile ends the onboarding through the change event; otherwise the wizard
              // starts again with the restored name.
              if (answer.completed) return;
              setName(answer.name ?? "");
              setStep(0);
              setRestoring(false);
            }}
          />
        </div>
      </main>
    );
  const Frame = redo ? "div" : "main";
  return (
    <Frame class={"onboarding" + (redo ? " redo" : "")} data-screen={redo ? "redo-setup" : "onboarding"}>
      {!redo && <Panel step={step} />}
      <div class="onb-steps">
        <p class="muted small">Passo {step + 1} de 6</p>
        <div class="progress" role="progressbar" aria-label={`Passo ${step + 1} de 6`} aria-valuemin={1} aria-valuemax={6} aria-valuenow={step + 1}>
          <span style={{ width: ((step + 1) / 6) * 100 + "%" }} />
        </div>
        <div class="onb-body">{steps[step]}</div>
        <div class="onb-nav">
          {step > 0 && (
            <button class="btn ghost" onClick={() => setStep(step - 1)}>
              Voltar
            </button>
          )}
          {(step === 1 || step === 3) && (
            <button class="btn ghost" onClick={next}>
              Pular
            </button>
          )}
          {step === 2 && !pinDone && (
            <button class="btn ghost" onClick={() => (setPin(""), setFirst(null), setPinStatus(null), next())}>
              Pular por agora
            </button>
          )}
          {step < 4 && (
            <button class="btn primary" disabled={step === 2 && !pinDone} onClick={next}>
              Continuar
            </button>
          )}
          {step === 4 && (
            <button class="btn primary" onClick={next}>
              {dalvi ? "Ligar a Dalvi e continuar" : "Continuar sem a Dalvi"}
            </button>
          )}
          {step === 5 && (
            <button class="btn primary" disabled={busy} onClick={() => void finish(false)}>
              {redo ? "Concluir" : "Abrir o Lorva"}
            </button>
          )}
        </div>
      </div>
    </Frame>
  );
}
