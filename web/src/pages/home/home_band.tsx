// The home page's coloured band in the chosen style (settings `homeTop`) around the chosen headline figure
// (`homeTopValue`): the phone's, with the greeting row and the shortcuts, and the wide screen's.
import { useContext } from "preact/hooks";
import { ArrowRight, Bell, Eye, EyeOff, MessageCircle, Search } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { useMoney } from "../../ui/money";
import { toast } from "../../ui/toast";
import { NavContext } from "../../shell/nav_view";
import { FrameContext } from "../../shell/frame";
import { MonthSwitcher } from "../../shell/month_switcher";
import { HeadlineValue, Line, OverdueStrip, ShareBar, Shortcuts } from "./home_parts";
import type { BandStyle, FigureKey, HomeView } from "./home_view";

interface BandProps {
  home: HomeView;
  style: BandStyle;
  figureKey: FigureKey;
}

const seeBills = (
  <a class="band-link" href="#/mes?ver=contas">
    Ver contas do mês <ArrowRight size={14} aria-hidden="true" />
  </a>
);

/** The figure's line, ended as the style asks: "falta" adds what is already paid (on phones in the
 *  classic band, in every "avisos" band) and `after` (the automatic payments of the wide classic band). */
function FigureLine({ home, style, figureKey, wide, after }: BandProps & { wide?: boolean; after?: string }) {
  const money = useMoney();
  const figure = home.figures[figureKey];
  if (figure.value === null) return null;
  const falta = figureKey === "falta";
  return (
    <p class="band-line">
      <Line line={figure.line} />
      {style === "avisos" ? falta && <> · Já pago {money(home.summary.paid)}</> : "."}
      {style === "classico" && falta && !wide && <> Já pago no mês: {money(home.summary.paid)}.</>}
      {after}
    </p>
  );
}

function GreetingRow({ home }: { home: HomeView }) {
  const nav = useContext(NavContext)!;
  const frame = useContext(FrameContext);
  const togglePrivacy = () => void call("setSettings", { patch: { privacy: !nav.privacy }, silent: true }).catch((e: Error) => toast(e.message, "error"));
  const alerts = nav.urgentAlerts === 1 ? "Alertas, 1 novo" : `Alertas, ${nav.urgentAlerts} novos`;
  return (
    <div class="band-top">
      <a class="avatar on-top" href="#/config/perfil" aria-label="Meu perfil" data-initials={nav.profile.initials} />
      <p class={"greeting" + (home.firstName ? " named" : "")}>
        <span class="greeting-words">
          {home.greeting}
          {home.firstName && ", "}
        </span>
        {home.firstName}
      </p>
      <span class="spacer" />
      <button class="icon-btn on-top" aria-label="Buscar" onClick={frame.openSearch}>
        <Search size={18} aria-hidden="true" />
      </button>
      <button class="icon-btn on-top" aria-pressed={nav.privacy} aria-label={nav.privacy ? "Mostrar valores" : "Esconder valores"} onClick={togglePrivacy}>
        {nav.privacy ? <EyeOff size={18} aria-hidden="true" /> : <Eye size={18} aria-hidden="true" />}
      </button>
      {nav.dalvi.enabled && nav.dalvi.shortcut === "topo" && (
        <a class="icon-btn on-top" href="#/dalvi" aria-label="Conversar com a Dalvi">
          <MessageCircle size={18} aria-hidden="true" />
        </a>
      )}
      <a class="icon-btn on-top" href="#/alertas" aria-label={alerts}>
        <Bell size={18} aria-hidden="true" />
        {nav.urgentAlerts > 0 && <span class="dot" aria-hidden="true" />}
      </a>
    </div>
  );
}

export function SmallBand({ home, style, figureKey }: BandProps) {
  const nav = useContext(NavContext)!;
  const money = useMoney();
  const figure = home.figures[figureKey];
  const falta = figureKey === "falta";
  const switcher = <MonthSwitcher month={nav.month} compact onTop pill={style !== "classico"} />;
  return (
    <>
      <div class={"band small-band style-" + style}>
        <GreetingRow home={home} />
        {style === "tres" ? (
          <>
            <div class="band-head">
              <p class="band-month">{home.monthName}</p>
              {switcher}
            </div>
            <p class="band-label">{figure.short}</p>
            <HeadlineValue figure={figure} />
            <FigureLine home={home} style={style} figureKey={figureKey} />
            <div class="band-cells">
              <a class="tile" href="#/mes?ver=contas">
                <span class="tile-label">{falta ? "Já pago" : "Falta pagar"}</span>
                <strong>{money(falta ? home.summary.paid : home.summary.pending)}</strong>
              </a>
              <a class="tile" href="#/mes">
                <span class="tile-label">Gastos {home.spentRange}</span>
                <strong>{money(home.summary.spent)}</strong>
              </a>
            </div>
          </>
        ) : (
          <>
            <div class="band-head">
              <p class="band-label">{figure.label}</p>
              {switcher}
            </div>
            <HeadlineValue figure={figure} large={style === "destaque"} />
            {style === "destaque" && falta ? <ShareBar home={home} /> : <FigureLine home={home} style={style} figureKey={figureKey} />}
            {style === "avisos" && <OverdueStrip home={home} />}
            {style === "destaque" && seeBills}
          </>
        )}
        {style !== "avisos" && <Shortcuts />}
      </div>
      {style === "avisos" && <Shortcuts tiles />}
    </>
  );
}

function Tiles({ home }: { home: HomeView }) {
  const money = useMoney();
  return (
    <div class="band-tiles">
      <a class="tile" href="#/mes?ver=contas">
        <span class="tile-label">Já pago no mês</span>
        <strong>{money(home.summary.paid)}</strong>
        <span class="tile-note">Contas, parcelas e faturas pagas em {home.monthName}</span>
      </a>
      <SpentTile home={home} />
    </div>
  );
}

function SpentTile({ home }: { home: HomeView }) {
  const money = useMoney();
  const range = home.spentRange === "no dia 1" ? "No dia 1" : "D" + home.spentRange.slice(1);
  return (
    <a class="tile" href="#/mes">
      <span class="tile-label">Gastos do mês</span>
      <strong>{money(home.summary.spent)}</strong>
      <span class="tile-note">{range}, sem transferências entre contas</span>
    </a>
  );
}

/** The next four open bills beside the "avisos" band. */
function NextBills({ home }: { home: HomeView }) {
  const money = useMoney();
  return (
    <div class="band-tiles next-bills">
      <p class="tile-label">Próximas contas</p>
      {home.open.length === 0 ? (
        <p class="tile-note">Nada em aberto em {home.monthName}.</p>
      ) : (
        <ul>
          {home.open.slice(0, 4).map((p) => (
            <li key={p.key}>
              <a href={"#" + (p.source === "card" ? "/cartoes" : "/mes")}>
                <span class="next-date">{p.ddmm ?? "sem dia"}</span>
                <span class="next-name">{p.name}</span>
                <strong>{money(p.amount)}</strong>
              </a>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function WideBand({ home, style, figureKey }: BandProps) {
  const money = useMoney();
  const figure = home.figures[figureKey];
  const falta = figureKey === "falta";
  const greeting = (
    <p class="greeting">
      {home.greeting}
      {home.firstName && ", " + home.firstName}
    </p>
  );
  if (style === "tres")
    return (
      <div class="band wide-band style-tres">
        {greeting}
        <div class="band-three">
          <div class="band-main">
            <p class="band-label">{figure.label}</p>
            <HeadlineValue figure={figure} />
            <FigureLine home={home} style={style} figureKey={figureKey} wide />
          </div>
          {falta ? (
            <a class="tile" href="#/mes?ver=contas">
              <span class="tile-label">Já pago no mês</span>
              <strong>{money(home.summary.paid)}</strong>
              <span class="tile-note">Contas, parcelas e faturas pagas em {home.monthName}</span>
            </a>
          ) : (
            <a class="tile" href="#/mes?ver=contas">
              <span class="tile-label">Falta pagar em {home.monthName}</span>
              <strong>{money(home.summary.pending)}</strong>
              <span class="tile-note">{home.openLine}</span>
            </a>
          )}
          <SpentTile home={home} />
        </div>
      </div>
    );
  const autoLine =
    style === "classico" && falta && home.autoCount > 0
      ? ` ${home.autoCount} ${home.autoCount === 1 ? "sai sozinha" : "saem sozinhas"} por débito ou Pix automático.`
      : "";
  return (
    <div class={"band wide-band style-" + style}>
      {greeting}
      <div class="band-grid">
        <div class="band-main">
          <p class="band-label">{figure.label}</p>
          <HeadlineValue figure={figure} large={style === "destaque"} />
          {style === "destaque" && falta ? (
            <ShareBar home={home} />
          ) : (
            <FigureLine home={home} style={style} figureKey={figureKey} wide after={autoLine} />
          )}
          {style === "avisos" && <OverdueStrip home={home} />}
          {seeBills}
        </div>
        {style === "avisos" ? <NextBills home={home} /> : <Tiles home={home} />}
      </div>
    </div>
  );
}
