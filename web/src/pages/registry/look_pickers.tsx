// The colour palette and the icon grid the registry's forms share.
import { Check } from "lucide-preact";
import { iconFor } from "../../ui/mark";

export const COLOURS = ["#820AD1", "#1D3C8F", "#EC7000", "#CC092F", "#0070AF", "#21C25E", "#00A868", "#0E716A", "#5f8aa0", "#a8743f", "#c9a24d", "#9a6a8c", "#3a3a3e", "#7fa58a"];
export const ICON_KEYS = ["landmark", "wallet", "credit-card", "piggy-bank", "home", "car", "shield", "heart-pulse", "trending-up", "receipt", "package", "gift", "cart", "utensils", "plane", "star"];

export function ColourPicker({ value, onChange, label }: { value: string; onChange: (c: string) => void; label: string }) {
  const colours = COLOURS.some((c) => c.toLowerCase() === value.toLowerCase()) || !value ? COLOURS : [value, ...COLOURS];
  return (
    <div class="reg-field" role="group" aria-label={label}>
      <span class="reg-label">{label}</span>
      <div class="reg-swatches">
        {colours.map((c) => {
          const on = c.toLowerCase() === value.toLowerCase();
          return (
            <button type="button" key={c} class={"reg-swatch" + (on ? " on" : "")} style={{ background: c }} aria-label={"Cor " + c} aria-pressed={on} onClick={() => onChange(c)}>
              {on && <Check size={14} aria-hidden="true" />}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function IconPicker({ value, onChange, label, colour }: { value: string; onChange: (k: string) => void; label: string; colour: string }) {
  return (
    <div class="reg-field" role="group" aria-label={label}>
      <span class="reg-label">{label}</span>
      <div class="reg-icons">
        {ICON_KEYS.map((k) => {
          const Icon = iconFor(k);
          const on = k === value;
          return (
            <button type="button" key={k} class={"reg-icon" + (on ? " on" : "")} style={on ? { background: colour, color: "#fff" } : undefined} aria-label={"Ícone " + k} aria-pressed={on} onClick={() => onChange(k)}>
              <Icon size={18} aria-hidden="true" />
            </button>
          );
        })}
      </div>
    </div>
  );
}
