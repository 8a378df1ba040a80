// "Como usar o Lorva": where each kind of entry goes, case by case.
import type { PageProps } from "../../shell/routes";

const CASES: { title: string; text: string; links: [string, string][] }[] = [
  {
    title: "Um gasto do dia a dia",
    text: "Mercado, farmácia, um café: registre em Lançamentos, escolhendo a conta ou o cartão usado. Se foi no cartão, o valor entra na fatura certa sozinho.",
    links: [["/lancamentos", "Lançamentos"], ["/cartoes", "Cartões"]],
  },
  {
    title: "Uma conta do mês",
    text: "Aluguel, luz, internet, escola: cadastre uma vez em Despesas, com o dia do vencimento. Todo mês ela aparece no Mês para você marcar como paga.",
    links: [["/contas", "Despesas"], ["/mes", "Mês"]],
  },
  {
    title: "Uma compra parcelada",
    text: "Registre a compra em Compras parceladas com o número de parcelas. Cada parcela cai na fatura do mês certo, e você vê quanto ainda falta.",
    links: [["/parcelas", "Compras parceladas"]],
  },
  {
    title: "Um empréstimo",
    text: "Empréstimos e financiamentos ficam em Empréstimos e dívidas, com as parcelas e os juros. O valor que entrou na conta não conta como renda.",
    links: [["/dividas", "Empréstimos e dívidas"]],
  },
  {
    title: "Uma transferência",
    text: "Dinheiro que passou de uma conta sua para outra não é gasto nem renda: registre como transferência em Lançamentos, dizendo a conta de origem e a de destino.",
    links: [["/lancamentos", "Lançamentos"], ["/cadastros", "Cadastros"]],
  },
];

const SEE_ALSO: [string, string][] = [
  ["/renda", "Renda"],
  ["/orcamento", "Orçamento"],
  ["/metas", "Metas e reserva"],
  ["/dados", "Backup e sincronização"],
  ["/termos", "Termos de Uso"],
  ["/privacidade", "Política de Privacidade"],
];

export default function GuidePage(_: PageProps) {
  return (
    <section class="page guide">
      <h1 class="page-title">Como usar o Lorva</h1>
      <p class="lead">Cada coisa tem o seu lugar. Veja onde registrar cada caso:</p>
      <div class="guide-cases">
        {CASES.map((c) => (
          <article class="card" key={c.title}>
            <h2>{c.title}</h2>
            <p>{c.text}</p>
            <p class="links">
              {c.links.map(([href, label]) => (
                <a key={href} href={"#" + href}>
                  {label}
                </a>
              ))}
            </p>
          </article>
        ))}
      </div>
      <h2>Veja também:</h2>
      <ul class="see-also">
        {SEE_ALSO.map(([href, label]) => (
          <li key={href}>
            <a href={"#" + href}>{label}</a>
          </li>
        ))}
      </ul>
    </section>
  );
}
