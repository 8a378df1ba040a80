// The home page: the month's headline figure in the top band (style and figure chosen on this device),
// what is due and late, what the household owes and owns, spending by category, goals.
import { useContext } from "preact/hooks";
import { ArrowRight, BarChart3, PieChart, ReceiptText, Target } from "lucide-preact";
import { useView } from "../../ui/data";
import { BigMoney, Segments, useMoney, PrivacyContext, type Segment } from "../../ui/money";
import { MarkPaidButton, type PayableView } from "../../ui/payable";
import { Mark, type MarkData } from "../../ui/mark";
import { Card, ProgressBar } from "../../ui/controls";
import { useViewedMonth } from "../../shell/month_state";
import type { PageProps } from "../../shell/routes";

type FigureKey = "falta" | "sobra" | "saldo";
interface Figure {
  label: string;
  short: string;
  value: number | null;
  line: string | Segment[];
  href: string;
  empty?: { text: string; action: string; href: string };
}
interface BarSegment {
  name: string;
  value: number;
  share: number;
  pct: number;
  colour: string;
}
export interface HomeView {
  month: string;
  monthName: string;
  greeting: string;
  firstName: string;
  lastDay: string;
  spentRange: string;
  summary: { spent: number; paid: number; pending: number; income: number };
  figures: Record<FigureKey, Figure>;
  open: PayableView[];
  openAll: number;
  openTotal: number;
  openLine: string;
  autoCount: number;
  autoTotal: number;
  overdue: PayableView[];
  share: number;
  cards: { count: number; total: number; line: string };
  debts: { total: number; line: string };
  debtReminder: { text: Segment[]; mark: MarkData } | null;
  parts: number;
  barSmall: BarSegment[];
  barSmallLabel: string;
  barWide: BarSegment[];
  barWideLabel: string;
  accounts: { count: number; cash: number | null; line: string };
  goals: { name: string; deadline: string | null; saved: number; target: number; share: number }[];
  startHere: boolean;
}

const readKey = <T extends string>(key: string, allowed: readonly T[], fallback: T): T => {
  try {
    const v = localStorage.getItem(key) as T | null;
    return v && allowed.includes(v) ? v : fallback;
  } catch {
    return fallback;
  }
};

function Line({ line }: { line: string | Segment[] }) {
  return typeof line === "string" ? <>{line}</> : <Segments parts={line} />;
}

function CategoryBar({ segments, label }: { segments: BarSegment[]; label: string }) {
  const hidden = useContext(PrivacyContext);
  return (
    <div class="cat-bar" role="img" aria-label={hidden ? "Gastos por categoria, valores escondidos" : label}>
      {segments.map((s) => (
        <span key={s.name} style={{ width: s.share * 100 + "%", background: `var(--${s.colour})` }} />
      ))}
    </div>
  );
}

function OverdueStrip({ home }: { home: HomeView }) {
  const money = useMoney();
  const first = home.overdue[0];
  if (!first) return null;
  const more = home.overdue.length - 1;
  return (
    <div class="overdue-strip" role="alert">
      <div>
        <strong>
          Venceu em {first.ddmm}
          {more > 0 && ` · mais ${more === 1 ? "1 vencida" : more + " vencidas"}`}
        </strong>
        <span>
          {first.name} · {money(first.amount)}
        </span>
        {first.bankWatched && <span>O banco ainda não mostrou o pagamento.</span>}
      </div>
      <MarkPaidButton payable={first} month={home.month} />
    </div>
  );
}

function HeadlineValue({ figure }: { figure: Figure }) {
  if (figure.value === null && figure.empty)
    return (
      <div class="band-empty">
        <p>{figure.empty.text}</p>
        <a class="btn small on-top" href={"#" + figure.empty.href}>
          {figure.empty.action}
        </a>
      </div>
    );
  return (
    <a class="band-value" href={"#" + figure.href}>
      <BigMoney value={figure.value ?? 0} />
    </a>
  );
}

const SHORTCUTS = [
  { label: "Lançamentos", href: "/lancamentos", icon: ReceiptText },
  { label: "Orçamento", href: "/orcamento", icon: PieChart },
  { label: "Metas", href: "/metas", icon: Target },
  { label: "Relatórios", href: "/relatorios", icon: BarChart3 },
];

export default function HomePage(_: PageProps) {
  const month = useViewedMonth();
  const { data: home } = useView<HomeView>("view.home", month ? { month } : {});
  const money = useMoney();
  const hidden = useContext(PrivacyContext);
  if (!home) return <section class="page loading" data-route="/" aria-busy="true" />;
  const style = readKey("lorva:topo", ["classico", "destaque", "avisos", "tres"] as const, "classico");
  const figureKey = readKey("lorva:valor-topo", ["falta", "sobra", "saldo"] as const, "falta");
  const figure = home.figures[figureKey];
  const pct = Math.round(home.share * 100);
  return (
    <section class="page home" data-route="/">
      <div class={"band style-" + style}>
        <p class="greeting">
          <span class="greeting-words">{home.greeting}</span>
          {home.firstName && <span>, {home.firstName}</span>}
        </p>
        <div class="band-grid">
          <div class="band-main">
            <p class="band-label">{figure.label}</p>
            <HeadlineValue figure={figure} />
            {figure.value !== null && (
              <p class="band-line">
                <Line line={figure.line} />
                {style !== "avisos" ? "." : ""}
                {figureKey === "falta" && style === "classico" && <> Já pago no mês: {money(home.summary.paid)}.</>}
                {figureKey === "falta" && style === "avisos" && <> · Já pago {money(home.summary.paid)}</>}
              </p>
            )}
            {figureKey === "falta" && style === "destaque" && (
              <div class="share">
                <div class="progress on-top" role="img" aria-label={hidden ? "Parte do mês já paga, escondida" : pct + "% do mês já pago"}>
                  <span style={{ width: (hidden ? 0 : pct) + "%" }} />
                </div>
                <p class="share-line">
                  <span>Pago {money(home.summary.paid)}</span>
                  <span>{home.openLine}</span>
                </p>
              </div>
            )}
            {style === "avisos" && <OverdueStrip home={home} />}
            <a class="band-link" href="#/mes?ver=contas">
              Ver contas do mês <ArrowRight size={14} aria-hidden="true" />
            </a>
          </div>
          <div class="band-tiles only-wide">
            <a class="tile" href="#/mes?ver=contas">
              <span class="tile-label">Já pago no mês</span>
              <strong>{money(home.summary.paid)}</strong>
              <span class="tile-note">Contas, parcelas e faturas pagas em {home.monthName}</span>
            </a>
            <a class="tile" href="#/mes">
              <span class="tile-label">Gastos do mês</span>
              <strong>{money(home.summary.spent)}</strong>
              <span class="tile-note">{home.spentRange === "no dia 1" ? "No dia 1" : "Do dia 1 ao " + home.spentRange.replace("do dia 1 ao ", "")}, sem transferências entre contas</span>
            </a>
          </div>
        </div>
        <nav class="shortcuts" aria-label="Atalhos">
          {SHORTCUTS.map((s) => {
            const Icon = s.icon;
            return (
              <a key={s.href} href={"#" + s.href}>
                <Icon size={18} aria-hidden="true" />
                {s.label}
              </a>
            );
          })}
        </nav>
      </div>

      <div class="home-grid">
        <Card
          title={"Vencimentos até " + home.lastDay}
          action={
            <a class="link" href="#/calendario">
              Calendário
            </a>
          }
        >
          {home.open.length === 0 ? (
            <p class="muted">Nada em aberto em {home.monthName}.</p>
          ) : (
            <table class="due-table">
              <thead>
                <tr>
                  <th scope="col">Dia</th>
                  <th scope="col">Conta</th>
                  <th scope="col" class="num">
                    Valor
                  </th>
                </tr>
              </thead>
              <tbody>
                {home.open.map((p) => (
                  <tr key={p.key}>
                    <td class="due-day">
                      <strong>{p.day ?? "–"}</strong>
                      <span>{p.weekday ?? "sem dia"}</span>
                    </td>
                    <td>
                      <a class="due-name" href={"#" + (p.source === "card" ? "/cartoes" : "/mes")}>
                        <Mark mark={p.mark} size={28} />
                        <span>
                          <span class="row-name">{p.name}</span>
                          <span class="row-sub">{p.detail}</span>
                        </span>
                      </a>
                    </td>
                    <td class="num">{money(p.amount)}</td>
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr>
                  <td colSpan={2}>Em aberto, igual ao topo</td>
                  <td class="num">{money(home.summary.pending)}</td>
                </tr>
                {home.autoCount > 0 && (
                  <tr>
                    <td colSpan={2}>Saem sozinhas (débito ou Pix automático)</td>
                    <td class="num">{money(home.autoTotal)}</td>
                  </tr>
                )}
                {home.openAll > 8 && (
                  <tr>
                    <td colSpan={2}>{home.openAll} contas na lista completa</td>
                    <td class="num">{money(home.openTotal)}</td>
                  </tr>
                )}
              </tfoot>
            </table>
          )}
        </Card>

        <Card title="Resumo">
          <h3 class="sub-title">Você tem</h3>
          <p class="muted small">Dinheiro que já está na sua conta</p>
          <a class="sum-row" href={home.accounts.count ? "#/open-finance" : "#/cadastros"}>
            <span>
              <span class="row-name">Saldo em conta</span>
              <span class="row-sub">{home.accounts.line}</span>
            </span>
            <strong>{home.accounts.cash === null ? "Não informado" : money(home.accounts.cash)}</strong>
          </a>
          <h3 class="sub-title">Você deve</h3>
          <p class="muted small">Faturas, dívidas e parcelas que ainda faltam</p>
          <a class="sum-row" href="#/cartoes">
            <span>
              <span class="row-name">Cartões de crédito</span>
              <span class="row-sub">{home.cards.line}</span>
            </span>
            <strong>{money(home.cards.total)}</strong>
          </a>
          <a class="sum-row" href="#/dividas">
            <span>
              <span class="row-name">Dívidas</span>
              <span class="row-sub">{home.debts.line}</span>
            </span>
            <strong>{money(home.debts.total)}</strong>
          </a>
          <a class="sum-row" href="#/parcelas">
            <span>
              <span class="row-name">Compras parceladas</span>
              <span class="row-sub">O que falta pagar das compras parceladas</span>
            </span>
            <strong>{money(home.parts)}</strong>
          </a>
          {home.debtReminder && (
            <a class="debt-reminder" href="#/dividas">
              <Mark mark={home.debtReminder.mark} size={28} />
              <span>
                <Segments parts={home.debtReminder.text} />
              </span>
            </a>
          )}
        </Card>

        <Card
          title={"Gastos de " + home.monthName}
          action={
            <a class="link" href="#/mes">
              Ver o mês
            </a>
          }
        >
          <p class="spent">
            <strong>{money(home.summary.spent)}</strong> <span class="muted">{home.spentRange}, sem transferências entre contas</span>
          </p>
          {home.barWide.length === 0 ? (
            <p class="muted">Nenhum gasto lançado em {home.monthName}.</p>
          ) : (
            <>
              <CategoryBar segments={home.barWide} label={home.barWideLabel} />
              <ul class="legend">
                {home.barWide.map((s) => (
                  <li key={s.name}>
                    <span class="swatch" style={{ background: `var(--${s.colour})` }} aria-hidden="true" />
                    <span class="legend-name">{s.name}</span>
                    <span class="muted">{s.pct}%</span>
                    <span>{money.bare(s.value)}</span>
                  </li>
                ))}
              </ul>
            </>
          )}
        </Card>

        <Card
          title="Metas"
          action={
            <a class="link" href="#/metas">
              Ver metas
            </a>
          }
        >
          {home.goals.length === 0 ? (
            <p class="muted">Nenhuma meta criada.</p>
          ) : (
            <ul class="goals">
              {home.goals.map((g) => (
                <li key={g.name}>
                  <p class="goal-head">
                    <span class="row-name">{g.name}</span>
                    {g.deadline && <span class="muted small">{g.deadline}</span>}
                  </p>
                  <ProgressBar value={hidden ? 0 : g.share * 100} label={g.name} />
                  <p class="muted small">
                    Guardado {money(g.saved)} de {money(g.target)}
                  </p>
                </li>
              ))}
            </ul>
          )}
        </Card>
      </div>

      {home.startHere && (
        <Card title="Comece por aqui">
          <ul class="start-here">
            <li>
              <a href="#/renda">Informe sua renda</a> <span class="muted">Salário e descontos.</span>
            </li>
            <li>
              <a href="#/contas">Adicione as contas fixas</a> <span class="muted">Aluguel, luz, internet.</span>
            </li>
            <li>
              <a href="#/parcelas">Lance as parcelas</a> <span class="muted">Compras no cartão.</span>
            </li>
          </ul>
        </Card>
      )}
    </section>
  );
}
