// The pieces both arrangements of the home page use: the headline value, the overdue strip, the share
// bar, the category bar with its legend, the shortcut row, the owed/owned rows and "Comece por aqui".
import { useContext } from "preact/hooks";
import { BarChart3, PieChart, ReceiptText, Target } from "lucide-preact";
import { BigMoney, PrivacyContext, Segments, useMoney, type Segment } from "../../ui/money";
import { MarkPaidButton } from "../../ui/payable";
import { Mark } from "../../ui/mark";
import type { BarSegment, Figure, HomeView } from "./home_view";

export function Line({ line }: { line: string | Segment[] }) {
  return typeof line === "string" ? <>{line}</> : <Segments parts={line} />;
}

/** The headline figure, or its empty text and call to action. */
export function HeadlineValue({ figure, large }: { figure: Figure; large?: boolean }) {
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
    <a class={"band-value" + (large ? " large" : "")} href={"#" + figure.href}>
      <BigMoney value={figure.value ?? 0} />
    </a>
  );
}

/** The part of the month's bills already paid (empty and labelled as hidden in privacy mode). */
export function ShareBar({ home }: { home: HomeView }) {
  const money = useMoney();
  const hidden = useContext(PrivacyContext);
  const pct = Math.round(home.share * 100);
  return (
    <div class="share">
      <div class="progress on-top" role="img" aria-label={hidden ? "Parte do mês já paga, escondida" : pct + "% do mês já pago"}>
        <span style={{ width: (hidden ? 0 : pct) + "%" }} />
      </div>
      <p class="share-line">
        <span>Pago {money(home.summary.paid)}</span>
        <span>{home.openLine}</span>
      </p>
    </div>
  );
}

/** The oldest overdue bill, how many more are late, and the button to mark it paid. */
export function OverdueStrip({ home }: { home: HomeView }) {
  const money = useMoney();
  const first = home.overdue[0];
  if (!first) return null;
  const more = home.overdue.length - 1;
  return (
    <div class="overdue-strip">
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

export function CategoryBar({ segments, label }: { segments: BarSegment[]; label: string }) {
  const hidden = useContext(PrivacyContext);
  return (
    <div class="cat-bar" role="img" aria-label={hidden ? "Gastos por categoria, valores escondidos" : label}>
      {segments.map((s) => (
        <span key={s.name} style={{ width: s.share * 100 + "%", background: `var(--${s.colour})` }} />
      ))}
    </div>
  );
}

/** The bar's legend: name, (percentage,) value without "R$". */
export function Legend({ segments, percent }: { segments: BarSegment[]; percent: boolean }) {
  const money = useMoney();
  return (
    <ul class={"legend" + (percent ? "" : " compact")}>
      {segments.map((s) => (
        <li key={s.name}>
          <span class="swatch" style={{ background: `var(--${s.colour})` }} aria-hidden="true" />
          <span class="legend-name">{s.name}</span>
          {percent && <span class="muted">{s.pct}%</span>}
          <span class="legend-value">{money.bare(s.value)}</span>
        </li>
      ))}
    </ul>
  );
}

const SHORTCUTS = [
  { label: "Lançamentos", href: "/lancamentos", icon: ReceiptText },
  { label: "Orçamento", href: "/orcamento", icon: PieChart },
  { label: "Metas", href: "/metas", icon: Target },
  { label: "Relatórios", href: "/relatorios", icon: BarChart3 },
];

/** The four shortcuts: inside the band, or as tiles below it ("avisos"). */
export function Shortcuts({ tiles }: { tiles?: boolean }) {
  return (
    <nav class={"shortcuts" + (tiles ? " tiles" : "")} aria-label="Atalhos">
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
  );
}

/** One owed or owned row: name, line, amount (or a text), leading to its page. */
export function SumRow({ name, line, value, href }: { name: string; line: string; value: number | null; href: string }) {
  const money = useMoney();
  return (
    <a class="sum-row" href={"#" + href}>
      <span>
        <span class="row-name">{name}</span>
        <span class="row-sub">{line}</span>
      </span>
      <strong class="sum-value">{value === null ? "Não informado" : money(value)}</strong>
    </a>
  );
}

export function DebtReminder({ home }: { home: HomeView }) {
  if (!home.debtReminder) return null;
  return (
    <a class="debt-reminder" href="#/dividas">
      <Mark mark={home.debtReminder.mark} size={28} />
      <span>
        <Segments parts={home.debtReminder.text} />
      </span>
    </a>
  );
}

export function StartHere() {
  return (
    <section class="card start-here">
      <h2>Comece por aqui</h2>
      <ul>
        <li>
          <a href="#/renda">Informe sua renda</a>
          <span class="muted">Salário e descontos.</span>
        </li>
        <li>
          <a href="#/contas">Adicione as contas fixas</a>
          <span class="muted">Aluguel, luz, internet.</span>
        </li>
        <li>
          <a href="#/parcelas">Lance as parcelas</a>
          <span class="muted">Compras no cartão.</span>
        </li>
      </ul>
    </section>
  );
}
