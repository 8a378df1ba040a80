// The inline money editor of the budget page: an input that saves when the field is left or Enter is
// pressed. In privacy mode it first shows the masked value as a button that turns into the input. A
// value within half a cent of the stored one saves nothing; where zero is not allowed, zero or less puts
// the stored value back and says how to remove it.
import { useContext, useEffect, useRef, useState } from "preact/hooks";
import { MoneyInput } from "../../ui/money_input";
import { MASK, PrivacyContext } from "../../ui/money";
import { toast } from "../../ui/toast";
import { roundCents } from "../../format/money";

interface Props {
  label: string;
  value: number;
  zeroAllowed: boolean;
  onSave: (value: number) => void;
  id?: string;
}

export function InlineMoney({ label, value, zeroAllowed, onSave, id }: Props) {
  const hidden = useContext(PrivacyContext);
  const [editing, setEditing] = useState(false);
  const [typed, setTyped] = useState(value);
  useEffect(() => setTyped(value), [value]);
  const field = useRef<HTMLSpanElement>(null);
  // The masked button turned into the input: the input takes the focus the button had.
  useEffect(() => {
    if (editing) field.current?.querySelector("input")?.focus();
  }, [editing]);
  const commit = () => {
    const next = roundCents(typed);
    if (Math.abs(next - value) < 0.005) return;
    if (next <= 0 && !zeroAllowed) {
      setTyped(value);
      toast("Para tirar o limite, use a lixeira.", "info");
      return;
    }
    onSave(next);
  };
  if (hidden && !editing)
    return (
      <button type="button" class="btn small outline" aria-label={label + ": alterar"} onClick={() => setEditing(true)}>
        {MASK}
      </button>
    );
  return (
    <span class="inline-money" ref={field}>
      <MoneyInput id={id} ariaLabel={label} value={typed} onChange={setTyped} onBlur={commit} onEnter={commit} />
    </span>
  );
}
