// The installment plans the cards page lists: those on the person's own card (a table on wide screens,
// a list on phones) and, one box per owner, those on other people's cards.
import { Card, ProgressBar } from "../../ui/controls";
import { Segments, useMoney } from "../../ui/money";
import type { CardsView, OtherOwner } from "./cards_view";

export function OwnPlans({ own, wide }: { own: CardsView["own"]; wide: boolean }) {
  const money = useMoney();
  return (
    <Card title={wide ? own.title : undefined} class="own-plans">
      {!wide && <h2 class="section-title">{own.title}</h2>}
      {own.line && (
        <p>
          <Segments parts={own.line} />
        </p>
      )}
      {own.empty && <p class="muted">{own.empty}</p>}
      {own.rows.length > 0 &&
        (wide ? (
          <table class="due-table plans-table">
            <thead>
              <tr>
                <th scope="col">Compra</th>
                <th scope="col">Parcela atual</th>
                <th scope="col" class="num">
                  Valor da parcela
                </th>
                <th scope="col" class="num">
                  Total (parcela × nº)
                </th>
                <th scope="col" class="num">
                  Falta pagar
                </th>
              </tr>
            </thead>
            <tbody>
              {own.rows.map((r) => (
                <tr key={r.id}>
                  <td>
                    <span class="row-name">{r.name}</span>
                    <span class="row-sub">{r.sub}</span>
                  </td>
                  <td>
                    {r.number}
                    <ProgressBar value={r.share * 100} label={r.barLabel} />
                  </td>
                  <td class="num">{money(r.value)}</td>
                  <td class="num">{money(r.total)}</td>
                  <td class="num">{money(r.remaining)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        ) : (
          <ul class="rows">
            {own.rows.map((r) => (
              <li key={r.id} class="plan-row">
                <span class="row-main">
                  <span class="row-name">{r.name}</span>
                  <span class="row-sub">{r.sub}</span>
                  <span class="row-sub">
                    {r.number} · falta {money(r.remaining)}
                  </span>
                  <ProgressBar value={r.share * 100} label={r.barLabel} />
                </span>
                <span class="row-amount">{money(r.value)}</span>
              </li>
            ))}
          </ul>
        ))}
    </Card>
  );
}

export function OtherOwnerBox({ box }: { box: OtherOwner }) {
  const money = useMoney();
  return (
    <Card title={box.title} subtitle={box.note ?? undefined} class="owner-box">
      <ul class="rows">
        {box.plans.map((p) => (
          <li key={p.id} class="plan-row">
            <span class="avatar" aria-hidden="true">
              {p.initial}
            </span>
            <span class="row-main">
              <span class="row-name">{p.name}</span>
              <span class="row-sub">{p.facts}</span>
              {p.monthLine && <span class="row-sub">{p.monthLine}</span>}
              <ProgressBar value={p.share * 100} label={p.barLabel} />
              {p.next && <span class="row-sub">{p.next}</span>}
            </span>
            <span class="row-side">
              <span class="row-amount">{money(p.value)}</span>
              <span class="row-status">valor da parcela</span>
              <span class="row-status">{p.number}</span>
            </span>
          </li>
        ))}
      </ul>
      {box.paidOff.length > 0 && (
        <>
          <h3 class="list-title">Quitadas</h3>
          <ul class="rows">
            {box.paidOff.map((p) => (
              <li key={p.id} class="line-item">
                <span class="row-main">
                  <Segments parts={p.line} />
                </span>
                <span class="row-status">{p.when}</span>
              </li>
            ))}
          </ul>
        </>
      )}
    </Card>
  );
}
