// "Posso parcelar isso?": how a purchase would weigh on the coming months, asked of the engine for the
// values typed so far. Nothing is saved until "Cadastrar esta compra" opens the editor on the plan.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { Dialog } from "../../ui/dialog";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Select } from "../../ui/select";
import { Segments, useMoney } from "../../ui/money";
import type { PickerOption } from "../../ui/pickers/pickers";
import { failure } from "../investments/action";
import type { PurchaseForm, SimulatorView } from "./purchases_view";

const BOLETO = "";

export function SimulatorDialog({ cards, onClose, onRegister }: { cards: PickerOption[]; onClose: () => void; onRegister: (draft: PurchaseForm) => void }) {
  const money = useMoney();
  const [name, setName] = useState("");
  const [interest, setInterest] = useState(false);
  const [value, setValue] = useState(0);
  const [count, setCount] = useState(3);
  const [card, setCard] = useState(cards[0]?.value ?? BOLETO);
  const [withSpending, setWithSpending] = useState(false);
  const [sim, setSim] = useState<SimulatorView | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (count < 1 || value <= 0) {
      setSim(null);
      return;
    }
    let gone = false;
    const input = { name, count, cardId: card || null, withSpending, ...(interest ? { installment: value } : { total: value }) };
    call<SimulatorView>("purchaseSimulator", { input }).then(
      (s) => {
        if (gone) return;
        setSim(s);
        setError(null);
      },
      (e: unknown) => !gone && setError(failure(e).message),
    );
    return () => {
      gone = true;
    };
  }, [name, interest, value, count, card, withSpending]);
  return (
    <Dialog
      open
      wide
      onClose={onClose}
      title="Posso parcelar isso?"
      footer={
        <>
          <span class="spacer" />
          <button type="button" class="btn" onClick={onClose}>
            Fechar
          </button>
          <button type="button" class="btn primary" disabled={!sim} onClick={() => sim && onRegister(sim.draft)}>
            Cadastrar esta compra
          </button>
        </>
      }
    >
      <p class="muted">Veja como a compra pesa nos próximos meses antes de passar o cartão. Nada é salvo até você cadastrar.</p>
      <label class="field">
        O que vai comprar (opcional)
        <input id="sim-name" value={name} maxLength={200} placeholder="Ex.: Fone, Passagem, Jogo" onInput={(e) => setName(e.currentTarget.value)} />
      </label>
      <label class="check field">
        <input type="checkbox" checked={interest} onChange={(e) => setInterest(e.currentTarget.checked)} /> Tem juros (informar o valor da parcela)
      </label>
      <div class="form-grid">
        <div class="field">
          <label for="sim-value">{interest ? "Valor de cada parcela" : "Valor total"}</label>
          <MoneyInput id="sim-value" value={value} onChange={setValue} />
        </div>
        <div class="field">
          <label for="sim-count">Parcelas</label>
          <NumberInput id="sim-count" value={count} onChange={setCount} min={1} max={48} suffix="x" />
        </div>
        <div class="field">
          <label for="sim-card">Como vai pagar</label>
          <Select id="sim-card" value={card} onChange={setCard} options={[...cards, { value: BOLETO, label: "Boleto, carnê ou Pix parcelado (1ª parcela daqui a um mês)" }]} />
        </div>
      </div>
      {error && (
        <p class="field-error" role="alert">
          {error}
        </p>
      )}
      {sim && (
        <div class="simulation" aria-live="polite">
          <section class={"verdict tone-box-" + sim.tone}>
            <h3>{sim.title}</h3>
            {sim.warning && <p>{sim.warning}</p>}
            {sim.reasons.map((r) => (
              <p key={r}>{r}</p>
            ))}
          </section>
          <p>
            <Segments parts={sim.summary} />
          </p>
          {sim.limit && (
            <p class="muted">
              <Segments parts={sim.limit} />
            </p>
          )}
          <table class="sim-table">
            <thead>
              <tr>
                <th scope="col">Mês</th>
                <th scope="col">Parcela</th>
                <th scope="col">Sobra prevista</th>
              </tr>
            </thead>
            <tbody>
              {sim.rows.map((r) => (
                <tr key={r.month}>
                  <th scope="row">{r.month}</th>
                  <td>{money(r.installment)}</td>
                  <td>
                    <span class={r.tone ? "tone-" + r.tone : ""}>{money(r.after)}</span>
                    <span class="muted small block">antes {money(r.before)}</span>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {sim.more && (
            <p class="muted small">
              <Segments parts={sim.more} />
            </p>
          )}
          {sim.spending && (
            <div class="field">
              <label class="check">
                <input type="checkbox" checked={withSpending} onChange={(e) => setWithSpending(e.currentTarget.checked)} /> <Segments parts={sim.spending.label} />
              </label>
              <span class="hint">{sim.spending.note}</span>
            </div>
          )}
          <p class="muted small">
            <Segments parts={sim.footnote} />
          </p>
        </div>
      )}
    </Dialog>
  );
}
