// A plan's detail sheet: its figures, progress and the installment grid. Pressing an installment marks it
// paid or unpaid through the month's mark-paid flow; installments a linked card has billed are the bank's
// and stay disabled.
import { call } from "../../bridge/bridge";
import { useView } from "../../ui/data";
import { Dialog } from "../../ui/dialog";
import { ProgressBar } from "../../ui/controls";
import { confirmDialog } from "../../ui/confirm";
import { Segments, useMoney } from "../../ui/money";
import { releaseUndo } from "../../ui/payable";
import { toast, toastUndo, type Tone } from "../../ui/toast";
import { AttachmentList } from "../../attachments/attachment_list";
import { failure, runAction } from "../investments/action";
import type { GridCell, PurchaseDetail } from "./purchases_view";
import { LoadFailure } from "./load_failure";

interface ToggleAnswer {
  changed: boolean;
  toast?: { text: string; tone: Tone };
  confirm?: { title: string; text: string; confirmLabel: string };
  undo?: string;
}

async function toggle(id: string, i: number): Promise<void> {
  try {
    let r = await call<ToggleAnswer>("togglePurchaseInstallment", { purchase: id, i });
    if (r.confirm) {
      if (!(await confirmDialog(r.confirm.title, { text: r.confirm.text, confirmLabel: r.confirm.confirmLabel }))) return;
      r = await call<ToggleAnswer>("togglePurchaseInstallment", { purchase: id, i, confirmed: true });
    }
    const token = r.undo;
    if (r.toast && token) toastUndo(r.toast.text, () => void call("undo", { token }).catch((e: Error) => toast(e.message, "error")), r.toast.tone, () => releaseUndo(token));
    else if (r.toast) toast(r.toast.text, r.toast.tone);
  } catch (e) {
    toast(failure(e).message, "error");
  }
}

function Cell({ id, cell }: { id: string; cell: GridCell }) {
  const money = useMoney();
  return (
    <li>
      <button
        type="button"
        class={"inst-cell " + cell.state + (cell.current ? " current" : "") + (cell.bank ? " bank" : "")}
        disabled={cell.bank}
        onClick={() => void toggle(id, cell.i)}
      >
        <span class="inst-number">
          {cell.number}
          <span class="sr-only"> parcela, vence</span>
          {cell.bank && <span aria-hidden="true"> ✓</span>}
        </span>
        <span class="inst-due">{cell.due}</span>
        <span class="inst-value">
          <span class="sr-only">, </span>
          {money(cell.value)}
          <span class="sr-only">, {cell.stateText}</span>
        </span>
      </button>
    </li>
  );
}

export function PurchaseDetailSheet({ id, month, onClose, onEdit }: { id: string; month: string; onClose: () => void; onEdit: () => void }) {
  const money = useMoney();
  const { data: d, error } = useView<PurchaseDetail>("view.purchase", { id, month });
  if (error && !d)
    return <LoadFailure error={error} onClose={onClose} />;
  if (!d) return null;
  const remove = async () => {
    if (!(await confirmDialog(`Excluir "${d.name}"?`, { text: "Você ainda pode desfazer logo em seguida.", confirmLabel: "Excluir", danger: true }))) return;
    try {
      await runAction("removePurchase", { purchase: d.id }, money);
      onClose();
    } catch (e) {
      toast(failure(e).message, "error");
    }
  };
  return (
    <Dialog
      open
      onClose={onClose}
      title="Compra parcelada"
      footer={
        <>
          <button type="button" class="btn danger-text" onClick={() => void remove()}>
            Excluir
          </button>
          <span class="spacer" />
          <button type="button" class="btn primary" onClick={onEdit}>
            Editar
          </button>
        </>
      }
    >
      <div class="bill-detail purchase-detail">
        <p class="bill-detail-name">{d.name}</p>
        <p class="bill-detail-amount">{money(d.amount)}</p>
        <p class="bill-status">
          <span class={"status-badge tone-" + d.status.tone}>{d.status.label}</span>
          {d.hint && <span class="muted"> {d.hint}</span>}
        </p>
        <dl class="bill-facts">
          {d.rows.map((r) => (
            <div key={r.label}>
              <dt>{r.label}</dt>
              <dd>
                <Segments parts={r.parts} />
              </dd>
            </div>
          ))}
        </dl>
        <ProgressBar value={d.count ? (d.paid / d.count) * 100 : 0} label={d.name + ": " + d.barText} />
        <p class="muted small">{d.barText}</p>
        <AttachmentList owner={d.attachmentOwner} />
        <h3 class="small-title" id="inst-grid-title">
          Parcelas
        </h3>
        <ul class="inst-grid" aria-labelledby="inst-grid-title">
          {d.grid.map((c) => (
            <Cell key={c.i} id={d.id} cell={c} />
          ))}
        </ul>
        {d.bankNote && <p class="note">{d.bankNote}</p>}
      </div>
    </Dialog>
  );
}
