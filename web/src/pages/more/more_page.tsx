// The "more" page of the phone layout: the person, and the lists of places with live subtitles.
import { useContext } from "preact/hooks";
import { ChevronRight, Search } from "lucide-preact";
import { useView } from "../../ui/data";
import { Segments, type Segment } from "../../ui/money";
import { NavContext } from "../../shell/nav_view";
import type { PageProps } from "../../shell/routes";

interface MoreView {
  parts: Segment[];
  income: Segment[];
  incomeAlert: boolean;
  goals: Segment[];
  footer: string;
}

function Row({ href, title, sub, alert }: { href: string; title: string; sub: preact.ComponentChildren; alert?: boolean }) {
  return (
    <li>
      <a href={"#" + href} class="more-row">
        <span>
          <span class="row-name">{title}</span>
          <span class={"row-sub" + (alert ? " alert" : "")}>{sub}</span>
        </span>
        <ChevronRight size={18} aria-hidden="true" />
      </a>
    </li>
  );
}

export default function MorePage(_: PageProps) {
  const nav = useContext(NavContext);
  const { data: more } = useView<MoreView>("view.more");
  if (!more || !nav) return <section class="page loading" data-route="/mais" aria-busy="true" />;
  return (
    <section class="page more" data-route="/mais">
      <div class="more-band">
        <a href="#/config/perfil" class="more-person">
          <span class="avatar big" aria-hidden="true" data-initials={nav.profile.initials} />
          <strong>{nav.profile.name}</strong>
        </a>
        <a href="#/busca" class="icon-btn on-top" aria-label="Buscar">
          <Search size={20} aria-hidden="true" />
        </a>
      </div>
      <h2 class="list-title">Dinheiro</h2>
      <ul class="more-list">
        <Row href="/lancamentos" title="Lançamentos" sub="Extrato de todas as contas" />
        <Row href="/parcelas" title="Compras parceladas" sub={<Segments parts={more.parts} />} />
        <Row href="/renda" title="Renda" sub={<Segments parts={more.income} />} alert={more.incomeAlert} />
        <Row href="/relatorios" title="Relatórios" sub="Gastos mês a mês" />
      </ul>
      <h2 class="list-title">Planejar</h2>
      <ul class="more-list">
        <Row href="/orcamento" title="Orçamento 50/30/20" sub="Essenciais, lazer e futuro" />
        <Row href="/metas" title="Metas e investimentos" sub={<Segments parts={more.goals} />} />
      </ul>
      <h2 class="list-title">Para você</h2>
      <ul class="more-list">
        <Row href="/recomendacoes" title="Recomendações" sub="Dicas do app para organizar seu dinheiro" />
        <Row href="/noticias" title="Notícias" sub="Economia, mercado e mundo" />
      </ul>
      <h2 class="list-title">App</h2>
      <ul class="more-list">
        <Row href="/open-finance" title="Open Finance" sub="Bancos conectados pelo Pluggy" />
        <Row href="/conferencia" title="Conferência dos dados" sub="O banco e o app somam o mesmo?" />
        <Row href="/config" title="Configurações" sub="Aparência, segurança, avisos, backup e dados" />
        <Row href="/guia" title="Como usar" sub="Onde lançar cada coisa" />
      </ul>
      <p class="muted small center">{more.footer}</p>
    </section>
  );
}
