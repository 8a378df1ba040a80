// The installment purchases the statement shows and the plan does not hold yet, as the engine lists
// them in "Revisar extrato": name, "10x de … · parcela 3 de 10 · desde jan/26", the total and what is
// left, with "Ignorar" and "Adicionar". The answers run in the dialog, which owns the notice and undo.
import { Segments, useMoney, type Segment } from "../ui/money";

export interface FoundPurchase {
  key: string;
  name: string;
  line: Segment[];
  total: number;
  left: Segment[];
}
export interface FoundSection {
  heading: string;
  intro: string;
  items: FoundPurchase[];
}

export type FoundAnswer = "addStatementPurchase" | "ignoreStatementPurchase";

export function FoundPurchases({ section, busy, onAnswer }: { section: FoundSection; busy: boolean; onAnswer: (op: FoundAnswer, p: FoundPurchase) => void }) {
  const money = useMoney();
  return (
    <section aria-labelledby="review-purchases-heading" class="review-purchases">
      <h3 id="review-purchases-heading" class="review-heading">
        {section.heading}
      </h3>
      <p class="muted small">{section.intro}</p>
      <ul class="review-list">
        {section.items.map((p) => (
          <li key={p.key} class="review-item review-found">
            <div class="review-found-head">
              <div class="review-side">
                <span class="row-name">{p.name}</span>
                <span class="row-sub">
                  <Segments parts={p.line} />
                </span>
              </div>
              <div class="review-side review-total">
                <span class="review-amount">{money(p.total)}</span>
                <span class="row-sub">
                  <Segments parts={p.left} />
                </span>
              </div>
            </div>
            <div class="actions end">
              <button type="button" class="btn" disabled={busy} onClick={() => onAnswer("ignoreStatementPurchase", p)}>
                Ignorar
              </button>
              <button type="button" class="btn primary" disabled={busy} onClick={() => onAnswer("addStatementPurchase", p)}>
                Adicionar
              </button>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
