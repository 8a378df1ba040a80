// The command palette: the three actions and every navigation item, filtered on folded label and
// keywords; arrows move, Enter runs, Escape or a click outside closes, focus returns afterwards.
import { useEffect, useRef, useState } from "preact/hooks";
import { Search } from "lucide-preact";
import { NAV_ITEMS } from "./nav_table";
import { navigate } from "./router";
import { Layer } from "../ui/layer";
import { inertOutside, rememberFocus } from "../ui/focus";

const fold = (s: string) => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();

interface Entry {
  label: string;
  keywords: string;
  tag?: string;
  run: () => void;
}

export function paletteEntries(go: (route: string) => void): Entry[] {
  return [
    { label: "Novo gasto", keywords: "lancar gasto avulso compra pix debito", tag: "Ação", run: () => go("/lancamentos?novo=gasto") },
    { label: "Nova despesa", keywords: "conta fixa recorrente aluguel assinatura", tag: "Ação", run: () => go("/contas?nova=1") },
    { label: "Importar extrato", keywords: "ofx csv banco extrato lancamentos", tag: "Ação", run: () => go("/importar") },
    ...NAV_ITEMS.map((i) => ({ label: i.label, keywords: i.keywords ?? "", run: () => go(i.route) })),
  ];
}

export function filterEntries(entries: Entry[], query: string): Entry[] {
  const q = fold(query.trim());
  return entries.filter((e) => fold(e.label + " " + e.keywords).includes(q));
}

export function CommandPalette({ onClose }: { onClose: () => void }) {
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const entries = filterEntries(
    paletteEntries((route) => {
      onClose();
      navigate(route, { replace: true });
    }),
    query,
  );
  useEffect(() => {
    const restore = rememberFocus();
    const uninert = inertOutside(box.current!);
    box.current?.querySelector("input")?.focus();
    return () => {
      uninert();
      setTimeout(restore, 0);
    };
  }, []);
  useEffect(() => list.current?.children[selected]?.scrollIntoView({ block: "nearest" }), [selected]);
  const onKey = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown") setSelected(Math.min(selected + 1, entries.length - 1));
    else if (e.key === "ArrowUp") setSelected(Math.max(selected - 1, 0));
    else if (e.key === "Enter") entries[selected]?.run();
    else if (e.key === "Escape") onClose();
    else if (e.key !== "Tab") return;
    e.preventDefault();
    e.stopPropagation();
  };
  return (
    <Layer>
      <div class="overlay palette-overlay" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
        <div class="palette" role="dialog" aria-modal="true" aria-label="Buscar telas e ações" ref={box} onKeyDown={onKey}>
          <label class="palette-input">
            <Search size={18} aria-hidden="true" />
            <input
              placeholder="Ir para uma tela ou ação…"
              aria-label="Ir para uma tela ou ação"
              role="combobox"
              aria-expanded="true"
              aria-controls="palette-list"
              aria-activedescendant={entries.length ? "palette-" + selected : undefined}
              value={query}
              onInput={(e) => {
                setQuery(e.currentTarget.value);
                setSelected(0);
              }}
            />
          </label>
          <ul id="palette-list" role="listbox" ref={list} aria-label="Resultados">
            {entries.length === 0 && <li class="muted empty-line">Nada encontrado.</li>}
            {entries.map((e, i) => (
              <li key={e.label} id={"palette-" + i} role="option" aria-selected={i === selected} class={i === selected ? "on" : ""} onPointerMove={() => setSelected(i)} onClick={() => e.run()}>
                <span>{e.label}</span>
                {e.tag && <span class="tag">{e.tag}</span>}
              </li>
            ))}
          </ul>
        </div>
      </div>
    </Layer>
  );
}
