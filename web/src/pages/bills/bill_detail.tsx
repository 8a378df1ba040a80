// The bill's detail sheet: amount, status, facts, value history, the month's payment and its value;
// edit and delete. Everything shown is the engine's `view.bill`.
import { useState } from "preact/hooks";
import { useView } from "../../ui/data";
import { Dialog } from "../../ui/dialog";
import { Mark } from "../../ui/mark";
import { useMoney } from "../../ui/money";
import { togglePaidWithUndo, type PayableView } from "../../ui/payable";
import { MonthValueDialog } from "../../bills/month_value_dialog";
import { removeBillWithUndo } from "../../bills/remove_bill";
import { AttachmentList } from "../../attachments/attachment_list";
import type { BillDetail } from "./bills_view";

interface Props {
  id: string;
  month: string;
  onClose: () => void;
  onEdit: (id: string) => void;
}

export function BillDetailSheet({ id, month, onClose, onEdit }: Props) {
  const money = useMoney();
  const { data: d, error } = useView<BillDetail>("view.bill", { id, month });
  const [valueOpen, setValueOpen] = useState(false);
  if (error && !d) return null;
  if (!d) return null;
  const remove = async () => {
    if (await removeBillWithUndo(d.id)) onClose();
  };
  const toggle = async () => {
    if (d.payment && (await togglePaidWithUndo({ key: d.payment.key } as PayableView, d.month))) onClose();
  };
  return (
    <>
      <Dialog
        open
        onClose={onClose}
        title={d.title}
        footer={
          <>
            <button type="button" class="btn danger-text" aria-label={d.deleteLabel} onClick={() => void remove()}>
              Excluir
            </button>
            <span class="spacer" />
            <button type="button" class="btn primary" onClick={() => onEdit(d.id)}>
              Editar
            </button>
          </>
        }
      >
        <div class="bill-detail">
          <div class="bill-detail-head">
            <Mark mark={d.mark} size={44} />
            <div>
              <p class="bill-detail-name">{d.name}</p>
              <p class="bill-detail-amount">{money(d.amount)}</p>
            </div>
          </div>
          <p class="bill-status">
            <span class={"status-badge tone-" + d.status.tone}>{d.status.label}</span>
            {d.status.hint && <span class="muted"> {d.status.hint}</span>}
          </p>
          <dl class="bill-facts">
            {d.rows.map((r) => (
              <div key={r.label}>
                <dt>{r.label}</dt>
                <dd>{"money" in r ? money(r.money) : r.value}</dd>
              </div>
            ))}
          </dl>
          {d.history.length > 1 && (
            <section class="bill-history" aria-labelledby="detail-history">
              <h3 id="detail-history">Histórico de valores</h3>
              <ul class="rows history-rows">
                {d.history.map((p) => (
                  <li key={p.from} class="history-row">
                    <span class="row-main">{p.label}</span>
                    <span class="row-amount">{money(p.amount)}</span>
                  </li>
                ))}
              </ul>
            </section>
          )}
          <AttachmentList owner={d.owner} />
          {d.payment && (
            <div class="bill-actions">
              {d.payment.note ? (
                <p class="note">{d.payment.note}</p>
              ) : (
                <button type="button" class="btn outline" onClick={() => void toggle()}>
                  {d.payment.button}
                </button>
              )}
              {d.monthValue && (
                <button type="button" class="btn ghost" onClick={() => setValueOpen(true)}>
                  Alterar valor deste mês
                </button>
              )}
            </div>
          )}
        </div>
      </Dialog>
      {valueOpen && d.monthValue && <MonthValueDialog billId={d.id} target={d.monthValue} onClose={() => setValueOpen(false)} />}
    </>
  );
}
