// One card's details under its group: the shown invoices with badge, facts, composition and payment
// line, the bank's balance, the items of the first invoice, the bills paid with the card, the bank's
// earlier invoices, what future installments commit and the next invoices.
import { useState } from "preact/hooks";
import { ChevronDown, Pencil } from "lucide-preact";
import { Mark } from "../../ui/mark";
import { Segments, useMoney } from "../../ui/money";
import { openTransactionEditor } from "../../editor/entry_host";
import type { Badge, CardDetail } from "./cards_view";

export function BadgePill({ badge }: { badge: Badge }) {
  return (
    <span class={"status-badge tone-" + badge.tone}>
      <Segments parts={badge.parts} />
    </span>
  );
}

function Upcoming({ upcoming }: { upcoming: CardDetail["upcoming"] }) {
  const money = useMoney();
  const [open, setOpen] = useState<string | null>(null);
  return (
    <div class="card-block">
      <h4>{upcoming.title}</h4>
      {upcoming.empty && <p class="muted small">{upcoming.empty}</p>}
      <ul class="rows">
        {upcoming.rows.map((r) => {
          const expanded = open === r.due;
          return (
            <li key={r.due} class="upcoming-row">
              <button type="button" class="collapse-head" aria-expanded={expanded} onClick={() => setOpen(expanded ? null : r.due)}>
                <span class="row-main">
                  <span class="row-name">{r.label}</span>
                  <span class="row-sub">
                    <Segments parts={r.facts} />
                  </span>
                </span>
                <span class="row-amount">{money(r.gross)}</span>
                <ChevronDown size={16} aria-hidden="true" class={expanded ? "turned" : ""} />
              </button>
              {expanded && (
                <ul class="rows upcoming-items">
                  {r.items.map((i, n) => (
                    <li key={n} class="line-item">
                      <span>{i.text}</span>
                      <span class="row-amount">{money(i.amount)}</span>
                    </li>
                  ))}
                  {r.adjusted && <li class="muted small">{r.adjusted}</li>}
                  {r.empty && <li class="muted small">{r.empty}</li>}
                </ul>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export function CardDetails({ card, onEdit }: { card: CardDetail; onEdit: (id: string) => void }) {
  const money = useMoney();
  return (
    <section class="card-detail" aria-label={card.name} data-card={card.id}>
      <header class="card-detail-head">
        <h3>{card.name}</h3>
        <button type="button" class="icon-btn" aria-label={card.editLabel} title={card.editLabel} onClick={() => onEdit(card.id)}>
          <Pencil size={16} aria-hidden="true" />
        </button>
      </header>

      {card.invoices.map((inv) => (
        <div key={inv.due} class="invoice-block">
          <div class="invoice-title">
            <strong>{inv.title}</strong>
            <BadgePill badge={inv.badge} />
          </div>
          <p class="muted small">
            <Segments parts={inv.facts} />
          </p>
          <p class={"invoice-amount" + (inv.bad ? " tone-bad" : "")}>{money(inv.amount)}</p>
          <p class="small">
            <Segments parts={inv.composition} />
          </p>
          {inv.payment && (
            <p class="small">
              <Segments parts={inv.payment} />
            </p>
          )}
        </div>
      ))}
      {card.balance && (
        <p class="small">
          <Segments parts={card.balance} />
        </p>
      )}
      {card.noInvoice && <p class="muted">{card.noInvoice}</p>}

      {card.items && (
        <div class="card-block">
          <h4>{card.items.title}</h4>
          {card.items.empty && <p class="muted small">{card.items.empty}</p>}
          <ul class="rows">
            {card.items.installments.map((i) => (
              <li key={i.purchase + i.number} class="line-item">
                <Mark mark={i.mark} size={24} />
                <span class="row-main">
                  {i.name} <span class="muted">{i.number}</span>
                </span>
                <span class="row-amount">{money(i.amount)}</span>
              </li>
            ))}
            {card.items.txs.map((t) => (
              <li key={t.id}>
                <button type="button" class="line-item row-button" onClick={() => openTransactionEditor({ id: t.id })}>
                  <span class="row-main">
                    {t.description} <span class="muted">{t.date}</span>
                  </span>
                  <span class="row-amount">{money(t.amount)}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}

      {card.bills.length > 0 && (
        <div class="card-block">
          <h4>Contas pagas com este cartão</h4>
          <ul class="rows">
            {card.bills.map((b, n) => (
              <li key={n} class="line-item">
                <span class="row-main">{b.name}</span>
                <span class="row-amount">{money(b.amount)}</span>
              </li>
            ))}
          </ul>
          <p class="muted small">{card.billsNote}</p>
        </div>
      )}

      {card.bankHistory.length > 0 && (
        <div class="card-block">
          <h4>Faturas anteriores (banco)</h4>
          <ul class="rows">
            {card.bankHistory.map((h) => (
              <li key={h.due} class="line-item">
                <span class="row-main">{h.due}</span>
                {h.credit ? (
                  <span class="small">
                    <Segments parts={h.credit} />
                  </span>
                ) : (
                  <>
                    {h.badge && <BadgePill badge={h.badge} />}
                    <span class="row-amount">{money(h.total)}</span>
                  </>
                )}
              </li>
            ))}
          </ul>
        </div>
      )}

      <p class="small">
        <Segments parts={card.committed} />
      </p>
      <Upcoming upcoming={card.upcoming} />
    </section>
  );
}
