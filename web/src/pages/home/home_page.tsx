// The home page: the month's headline figure in the band (style and figure chosen on this device), what
// is due and late, what the household owes and owns, spending by category and goals. Phones and wide
// screens have their own arrangement of the same view model.
import { useContext } from "preact/hooks";
import { useView } from "../../ui/data";
import { PrivacyContext, useMoney } from "../../ui/money";
import { Mark } from "../../ui/mark";
import { Card, ProgressBar } from "../../ui/controls";
import { useWide } from "../../ui/media";
import { useViewedMonth } from "../../shell/month_state";
import type { PageProps } from "../../shell/routes";
import { UpdateBanner } from "../../shell/update/update_banner";
import { SmallBand, WideBand } from "./home_band";
import { CategoryBar, DebtReminder, Legend, StartHere, SumRow } from "./home_parts";
import type { HomeView } from "./home_view";
import { ReviewBanner } from "../../reconcile/review_dialog";

const payableHref = (source: string) => (source === "card" ? "#/cartoes" : "#/mes");

/** Phones: the next five bills with their day over the weekday. */
function UpcomingList({ home }: { home: HomeView }) {
  const money = useMoney();
  return (
    <Card title="Próximos vencimentos" action={<a class="link" href="#/calendario">Calendário</a>}>
      {home.open.length === 0 ? (
        <p class="muted">Nada em aberto em {home.monthName}.</p>
      ) : (
        <ul class="rows upcoming">
          {home.open.slice(0, 5).map((p) => (
            <li key={p.key}>
              <a class="upcoming-row" href={payableHref(p.source)}>
                <span class="due-day">
                  <strong>{p.day ?? "–"}</strong>
                  <span>{p.weekday ?? "sem dia"}</span>
                </span>
                <Mark mark={p.mark} size={32} />
                <span class="row-main">
                  <span class="row-name">{p.name}</span>
                  <span class="row-sub">{p.detail}</span>
                </span>
                <span class="row-amount">{money(p.amount)}</span>
              </a>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function OwedRows({ home }: { home: HomeView }) {
  return (
    <>
      <SumRow name="Cartões de crédito" line={home.cards.line} value={home.cards.total} href="/cartoes" />
      <SumRow name="Dívidas" line={home.debts.line} value={home.debts.total} href="/dividas" />
      <SumRow name="Compras parceladas" line="O que falta pagar das compras parceladas" value={home.parts} href="/parcelas" />
    </>
  );
}

function SmallHome({ home }: { home: HomeView }) {
  const money = useMoney();
  return (
    <>
      <UpcomingList home={home} />
      {home.debtReminder && <DebtReminder home={home} />}
      <Card title="Seu dinheiro">
        <OwedRows home={home} />
        <SumRow name="Saldo em conta" line={home.accounts.line} value={home.accounts.cash} href={home.accounts.count ? "/open-finance" : "/cadastros"} />
      </Card>
      <a class="card spent-card" href="#/mes">
        <h2>Gastos de {home.monthName}</h2>
        <p class="spent">
          <strong>{money(home.summary.spent)}</strong> <span class="muted">{home.spentRange}</span>
        </p>
        <p class="muted small">O que saiu das suas contas e cartões, sem transferências entre elas.</p>
        {home.barSmall.length > 0 && (
          <>
            <CategoryBar segments={home.barSmall} label={home.barSmallLabel} />
            <Legend segments={home.barSmall} percent={false} />
          </>
        )}
      </a>
    </>
  );
}

/** Wide screens: the first eight bills as a table, with the totals beneath. */
function DueTable({ home }: { home: HomeView }) {
  const money = useMoney();
  return (
    <Card title={"Vencimentos até " + home.lastDay} action={<a class="link" href="#/calendario">Calendário</a>}>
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
                  <a class="due-name" href={payableHref(p.source)}>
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
                <td colSpan={2}>
                  {home.openAll} {home.openAll === 1 ? "conta" : "contas"} na lista completa
                </td>
                <td class="num">{money(home.openTotal)}</td>
              </tr>
            )}
          </tfoot>
        </table>
      )}
    </Card>
  );
}

function WideHome({ home }: { home: HomeView }) {
  const money = useMoney();
  const hidden = useContext(PrivacyContext);
  return (
    <>
      <div class="home-grid">
        <DueTable home={home} />
        <Card title="Resumo">
          <h3 class="sub-title">Você tem</h3>
          <p class="muted small">Dinheiro que já está na sua conta</p>
          <SumRow name="Saldo em conta" line={home.accounts.line} value={home.accounts.cash} href={home.accounts.count ? "/open-finance" : "/cadastros"} />
          <h3 class="sub-title">Você deve</h3>
          <p class="muted small">Faturas, dívidas e parcelas que ainda faltam</p>
          <OwedRows home={home} />
          <DebtReminder home={home} />
        </Card>
      </div>
      <div class="home-grid">
        <Card title={"Gastos de " + home.monthName} action={<a class="link" href="#/mes">Ver o mês</a>}>
          <p class="spent">
            <strong>{money(home.summary.spent)}</strong> <span class="muted">{home.spentRange}, sem transferências entre contas</span>
          </p>
          {home.barWide.length === 0 ? (
            <p class="muted">Nenhum gasto lançado em {home.monthName}.</p>
          ) : (
            <>
              <CategoryBar segments={home.barWide} label={home.barWideLabel} />
              <Legend segments={home.barWide} percent />
            </>
          )}
        </Card>
        <Card title="Metas" action={<a class="link" href="#/metas">Ver metas</a>}>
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
    </>
  );
}

export default function HomePage(_: PageProps) {
  const month = useViewedMonth();
  const { data: home } = useView<HomeView>("view.home", month ? { month } : {});
  const wide = useWide();
  if (!home) return <section class="page loading" data-route="/" aria-busy="true" />;
  const band = { home, style: home.band.style, figureKey: home.band.figure };
  return (
    <section class={"page home " + (wide ? "wide" : "small")} data-route="/">
      {!wide && <h1 class="sr-only">Início</h1>}
      <UpdateBanner />
      {wide ? <WideBand {...band} /> : <SmallBand {...band} />}
      <ReviewBanner />
      {wide ? <WideHome home={home} /> : <SmallHome home={home} />}
      {home.startHere && <StartHere />}
    </section>
  );
}
