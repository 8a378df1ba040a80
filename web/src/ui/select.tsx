// The select: the platform's own on devices whose primary pointer is coarse (its picker suits a finger);
// elsewhere a button that opens a list box. The button keeps focus and points at the active option
// (aria-activedescendant); arrows, Home and End move over enabled options, Enter or Space chooses, typing
// jumps, Escape closes and Tab closes and moves on. The keys it handles go no further, so a page's
// shortcuts never act on them. The list sits in the modal layer, placed by
// `placeList`, and follows scrolls and resizes; it closes when the button leaves the visible area or on a
// press outside.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { Check, ChevronDown } from "lucide-preact";
import { Layer } from "./layer";
import { useMedia } from "./media";
import { placeList, type Placement } from "./list_placement";
import { isTypeAheadKey, typeAhead, type TypeAhead } from "./type_ahead";

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
  /** The heading of the group the option belongs to; consecutive options with the same one form a group. */
  group?: string;
}

export interface SelectProps {
  value: string;
  onChange: (value: string) => void;
  options: SelectOption[];
  id?: string;
  ariaLabel?: string;
  /** Shown when no option has the value. */
  placeholder?: string;
}

export const COARSE_QUERY = "(pointer: coarse)";

let ids = 0;

/** Options split into runs of the same group, keeping their indexes. */
function groupsOf(options: SelectOption[]): { heading?: string; items: { option: SelectOption; index: number }[] }[] {
  const out: { heading?: string; items: { option: SelectOption; index: number }[] }[] = [];
  options.forEach((option, index) => {
    const last = out[out.length - 1];
    if (last && last.heading === option.group) last.items.push({ option, index });
    else out.push({ heading: option.group, items: [{ option, index }] });
  });
  return out;
}

export function Select(props: SelectProps) {
  return useMedia(COARSE_QUERY) ? <NativeSelect {...props} /> : <ListSelect {...props} />;
}

function NativeSelect({ value, onChange, options, id, ariaLabel, placeholder }: SelectProps) {
  const chosen = options.some((o) => o.value === value);
  return (
    <select class="select native" id={id} aria-label={ariaLabel} value={chosen ? value : ""} onChange={(e) => onChange(e.currentTarget.value)}>
      {!chosen && (
        <option value="" disabled>
          {placeholder ?? ""}
        </option>
      )}
      {groupsOf(options).map((g, i) => {
        const items = g.items.map(({ option }) => (
          <option key={option.value} value={option.value} disabled={option.disabled}>
            {option.label}
          </option>
        ));
        return g.heading ? (
          <optgroup key={i} label={g.heading}>
            {items}
          </optgroup>
        ) : (
          items
        );
      })}
    </select>
  );
}

function ListSelect({ value, onChange, options, id, ariaLabel, placeholder }: SelectProps) {
  const [base] = useState(() => "sel" + ++ids);
  const [open, setOpen] = useState(false);
  const [active, setActiveState] = useState(-1);
  // Keys may come faster than renders: handlers read the active option from here.
  const activeRef = useRef(-1);
  const setActive = (i: number) => {
    activeRef.current = i;
    setActiveState(i);
  };
  const [place, setPlace] = useState<Placement | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const typed = useRef<TypeAhead | null>(null);
  const chosen = options.findIndex((o) => o.value === value);
  const enabled = options.map((o) => !o.disabled);
  const labels = options.map((o) => o.label);

  const show = (at: number) => {
    setActive(at >= 0 ? at : enabled.indexOf(true));
    setOpen(true);
  };
  const close = () => {
    setOpen(false);
    setPlace(null);
  };
  const choose = (i: number) => {
    if (i < 0 || !enabled[i]) return;
    close();
    button.current?.focus();
    if (options[i].value !== value) onChange(options[i].value);
  };
  /** The enabled option `step` places from `from` (clamped at the ends). */
  const move = (from: number, step: 1 | -1): number => {
    for (let i = from + step; i >= 0 && i < options.length; i += step) if (enabled[i]) return i;
    return from;
  };

  // Placement, and what closes the list from outside.
  useLayoutEffect(() => {
    if (!open) return;
    const update = () => {
      const b = button.current;
      const l = list.current;
      if (!b || !l) return;
      const r = b.getBoundingClientRect();
      const area = (b.closest(".dialog-body, main") ?? document.documentElement).getBoundingClientRect();
      if (r.bottom < Math.max(0, area.top) || r.top > Math.min(innerHeight, area.bottom)) return close();
      setPlace(placeList(r, l.scrollHeight, document.documentElement.clientWidth, innerHeight));
    };
    update();
    const outside = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!list.current?.contains(t) && !button.current?.contains(t)) close();
    };
    addEventListener("scroll", update, true);
    addEventListener("resize", update);
    addEventListener("pointerdown", outside, true);
    return () => {
      removeEventListener("scroll", update, true);
      removeEventListener("resize", update);
      removeEventListener("pointerdown", outside, true);
    };
  }, [open]);

  useEffect(() => {
    if (open && active >= 0) document.getElementById(`${base}-${active}`)?.scrollIntoView({ block: "nearest" });
  }, [open, active]);

  const onKey = (e: KeyboardEvent) => {
    if (isTypeAheadKey(e)) {
      const r = typeAhead(typed.current, e.key, e.timeStamp, labels, enabled, open ? activeRef.current : chosen);
      typed.current = r.state;
      // The letter is the select's: no shortcut of the page may act on it too.
      e.preventDefault();
      e.stopPropagation();
      if (r.index < 0) return;
      // Closed, the jump chooses at once, as the platform's select does.
      if (open) setActive(r.index);
      else if (options[r.index].value !== value) onChange(options[r.index].value);
      return;
    }
    if (!open) {
      if (["ArrowDown", "ArrowUp", "Enter", " "].includes(e.key)) {
        e.preventDefault();
        e.stopPropagation();
        show(chosen);
      }
      return;
    }
    const at = activeRef.current;
    const keys: Record<string, () => void> = {
      ArrowDown: () => setActive(move(at, 1)),
      ArrowUp: () => setActive(move(at, -1)),
      Home: () => setActive(move(-1, 1)),
      End: () => setActive(move(options.length, -1)),
      Enter: () => choose(at),
      " ": () => choose(at),
      Escape: close,
    };
    if (e.key === "Tab") return close();
    const run = keys[e.key];
    if (!run) return;
    // Taken here, so a dialog around the select does not also close on Escape.
    e.preventDefault();
    e.stopPropagation();
    run();
  };

  const listId = `${base}-list`;
  const style = place
    ? { left: place.left + "px", width: place.width + "px", maxHeight: place.maxHeight + "px", top: place.top !== undefined ? place.top + "px" : "auto", bottom: place.bottom !== undefined ? place.bottom + "px" : "auto" }
    : { visibility: "hidden" as const, top: "0px", left: "0px" };

  return (
    <>
      <button
        type="button"
        class="select"
        id={id}
        ref={button}
        role="combobox"
        aria-label={ariaLabel}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? `${base}-${active}` : undefined}
        onClick={() => (open ? close() : show(chosen))}
        onKeyDown={onKey}
      >
        <span class={chosen < 0 ? "muted" : undefined}>{chosen >= 0 ? options[chosen].label : placeholder ?? ""}</span>
        <ChevronDown size={16} aria-hidden="true" />
      </button>
      {open && (
        <Layer>
          <ul class="select-list" id={listId} role="listbox" aria-label={ariaLabel} ref={list} style={style} onMouseDown={(e) => e.preventDefault()}>
            {groupsOf(options).map((g, gi) => {
              const items = g.items.map(({ option, index }) => (
                <li
                  key={option.value}
                  id={`${base}-${index}`}
                  role="option"
                  aria-selected={index === chosen}
                  aria-disabled={option.disabled || undefined}
                  class={"select-option" + (index === active ? " active" : "")}
                  onPointerMove={() => enabled[index] && index !== active && setActive(index)}
                  onClick={() => choose(index)}
                >
                  <span>{option.label}</span>
                  {index === chosen && <Check size={16} aria-hidden="true" />}
                </li>
              ));
              if (!g.heading) return items;
              return (
                <li key={"g" + gi} role="presentation">
                  <ul role="group" aria-labelledby={`${base}-g${gi}`}>
                    <li role="presentation" class="select-heading" id={`${base}-g${gi}`}>
                      {g.heading}
                    </li>
                    {items}
                  </ul>
                </li>
              );
            })}
          </ul>
        </Layer>
      )}
    </>
  );
}
