// A row of choices that behaves as one radio group.
/** A group of choices where arrow keys, Home and End move the choice. */
export function ChoiceGroup({ label, value, options, onPick }: { label: string; value: string; options: { id: string; label: string; sample?: string }[]; onPick: (id: string) => void }) {
  const onKey = (e: KeyboardEvent) => {
    const at = options.findIndex((o) => o.id === value);
    let next = at;
    if (e.key === "ArrowRight" || e.key === "ArrowDown") next = (at + 1) % options.length;
    else if (e.key === "ArrowLeft" || e.key === "ArrowUp") next = (at - 1 + options.length) % options.length;
    else if (e.key === "Home") next = 0;
    else if (e.key === "End") next = options.length - 1;
    else return;
    e.preventDefault();
    onPick(options[next].id);
    const group = e.currentTarget as HTMLElement;
    setTimeout(() => group.querySelectorAll<HTMLElement>("[role=radio]")[next]?.focus(), 0);
  };
  return (
    <div class="choice-group" role="radiogroup" aria-label={label} onKeyDown={onKey}>
      {options.map((o) => (
        <button key={o.id} type="button" role="radio" aria-checked={o.id === value} tabIndex={o.id === value ? 0 : -1} class={"choice-pill" + (o.id === value ? " on" : "")} onClick={() => onPick(o.id)}>
          {o.label}
          {o.sample && <span class="muted small block">{o.sample}</span>}
        </button>
      ))}
    </div>
  );
}
