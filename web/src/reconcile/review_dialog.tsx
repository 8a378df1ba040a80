// "Revisar extrato": the payments the engine was not sure about, each beside what it would pay and
// why, with "Não é" and "É o mesmo"; then the installment purchases found in the statement, with
// "Ignorar" and "Adicionar". The banner that opens it sits on the home page, over the transactions list
// and on the month page while something waits for an answer. Every answer is the engine's (one change with
// undo); the list follows the engine's change events. The answer's notice and its "Desfazer" show
// inside the dialog: the page under a dialog (toasts included) cannot be reached until it closes.
import { useEffect, useRef, useState } from "preact/hooks";
import { call } from "../bridge/bridge";
import { Dialog } from "../ui/dialog";
import { EmptyState } from "../ui/controls";
import { useView } from "../ui/data";
import { useMoney } from "../ui/money";
import { toast } from "../ui/toast";
import { releaseUndo } from "../ui/payable";
import { toastText, type EngineToast } from "../editor/parts_toast";
import { FoundPurchases, type FoundAnswer, type FoundSection } from "./found_purchases";

export interface Suggestion {
  txId: string;
  key: string;
  description: string;
  line: string;
  amount: number;
  payable: { name: string; line: string; amount: number };
  reason: string;
}
export interface Review {
  title: string;
  heading: string;
  intro: string;
  count: number;
  summary: string | null;
  items: Suggestion[];
  purchases: FoundSection;
  empty: { title: string; text: string };
}

/** The banner "Revisar extrato" while payments wait for an answer; opens the dialog. */
export function ReviewBanner({ openAtStart = false }: { openAtStart?: boolean }) {
  const { data } = useView<Review>("reconcileSuggestions");
  const [open, setOpen] = useState(openAtStart);
  useEffect(() => {
    if (openAtStart) setOpen(true);
  }, [openAtStart]);
  return (
    <>
      {data && data.count > 0 && (
        <div class="banner review-banner">
          <p>
            <span class="overline">Revisar extrato</span>
            <span class="review-summary">{data.summary}</span>
          </p>
          <button type="button" class="btn small" onClick={() => setOpen(true)}>
            Revisar
          </button>
        </div>
      )}
      {open && <ReviewDialog onClose={() => setOpen(false)} />}
    </>
  );
}

export function ReviewDialog({ onClose }: { onClose: () => void }) {
  const { data, reload } = useView<Review>("reconcileSuggestions");
  const money = useMoney();
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<{ text: string; token: string } | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const close = useRef<HTMLButtonElement>(null);
  const answered = useRef(false);
  const held = useRef<string | null>(null);
  held.current = done?.token ?? null;
  // Closing the dialog lets the last answer's undo go.
  useEffect(() => () => void (held.current && releaseUndo(held.current)), []);

  // After an answer (or its undo) its buttons are gone: focus goes to the first suggestion left, or to
  // "Fechar".
  useEffect(() => {
    if (!answered.current || !data) return;
    answered.current = false;
    (list.current?.querySelector<HTMLElement>(".review-item .btn.primary") ?? close.current)?.focus();
  }, [data]);

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
      answered.current = true;
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    } finally {
      setBusy(false);
      reload();
    }
  };
  type Op = "acceptSuggestion" | "refuseSuggestion" | FoundAnswer;
  const answer = (op: Op, args: Record<string, string>) =>
    run(async () => {
      const result = await call<{ toast: EngineToast; undo: string }>(op, args);
      if (done) releaseUndo(done.token);
      setDone({ text: toastText(result.toast, money), token: result.undo });
    });
  const undo = () =>
    run(async () => {
      if (!done) return;
      await call("undo", { token: done.token });
      setDone(null);
    });

  return (
    <Dialog open wide title="Revisar extrato" onClose={onClose}>
      <div ref={list} class="review" aria-busy={!data || busy}>
        <p class="review-done" role="status">
          {done && (
            <>
              {done.text}{" "}
              <button type="button" class="link-btn" disabled={busy} onClick={() => void undo()}>
                Desfazer
              </button>
            </>
          )}
        </p>
        {data && data.count === 0 && (
          <EmptyState
            title={data.empty.title}
            text={data.empty.text}
            action={
              <button ref={close} type="button" class="btn primary" onClick={onClose}>
                Fechar
              </button>
            }
          />
        )}
        {data && data.items.length > 0 && (
          <section aria-labelledby="review-heading">
            <h3 id="review-heading" class="review-heading">
              {data.heading}
            </h3>
            <p class="muted small">{data.intro}</p>
            <ul class="review-list">
              {data.items.map((s) => (
                <li key={s.txId + "|" + s.key} class="review-item">
                  <div class="review-pair">
                    <div class="review-side">
                      <span class="row-name">{s.description}</span>
                      <span class="row-sub">{s.line}</span>
                      <span class="review-amount">{money(s.amount)}</span>
                    </div>
                    <span class="review-word">paga</span>
                    <div class="review-side">
                      <span class="row-name">{s.payable.name}</span>
                      <span class="row-sub">{s.payable.line}</span>
                      <span class="review-amount">{money(s.payable.amount)}</span>
                    </div>
                  </div>
                  <p class="review-reason">{s.reason}</p>
                  <div class="actions end">
                    <button type="button" class="btn" disabled={busy} onClick={() => void answer("refuseSuggestion", { txId: s.txId, key: s.key })}>
                      Não é
                    </button>
                    <button type="button" class="btn primary" disabled={busy} onClick={() => void answer("acceptSuggestion", { txId: s.txId, key: s.key })}>
                      É o mesmo
                    </button>
                  </div>
                </li>
              ))}
            </ul>
          </section>
        )}
        {data && data.purchases.items.length > 0 && (
          <FoundPurchases section={data.purchases} busy={busy} onAnswer={(op, p) => void answer(op, { key: p.key })} />
        )}
      </div>
    </Dialog>
  );
}
