// Small building blocks every page uses: cards, page header, stat, progress bar, empty state, switch,
// segmented control.
import type { ComponentChildren } from "preact";
import { ChevronLeft } from "lucide-preact";
import { navigate } from "../shell/router";

export function Card({ title, subtitle, action, children, class: cls }: { title?: string; subtitle?: string; action?: ComponentChildren; children: ComponentChildren; class?: string }) {
  return (
    <section class={"card " + (cls ?? "")}>
      {(title || action) && (
        <header class="card-head">
          <div>
            {title && <h2>{title}</h2>}
            {subtitle && <p class="muted small">{subtitle}</p>}
          </div>
          {action}
        </header>
      )}
      {children}
    </section>
  );
}

/** Title on small screens (the wide header shows it), back button there except on the tab slot's page. */
export function PageHeader({ title, subtitle, actions, back = true }: { title: string; subtitle?: string; actions?: ComponentChildren; back?: boolean }) {
  return (
    <header class="page-header">
      {back && (
        <button class="icon-btn back only-small" aria-label="Voltar" onClick={() => (history.length > 1 ? history.back() : navigate("/mais"))}>
          <ChevronLeft size={20} aria-hidden="true" />
        </button>
      )}
      <div>
        <h1 class="page-title only-small">{title}</h1>
        {subtitle && <p class="muted">{subtitle}</p>}
      </div>
      {actions && <div class="page-actions">{actions}</div>}
    </header>
  );
}

export function Stat({ label, value, hint, tone }: { label: string; value: ComponentChildren; hint?: ComponentChildren; tone?: "good" | "bad" | "warn" }) {
  return (
    <div class="stat">
      <span class="stat-label">{label}</span>
      <span class={"stat-value" + (tone ? " tone-" + tone : "")}>{value}</span>
      {hint && <span class="stat-hint">{hint}</span>}
    </div>
  );
}

export function ProgressBar({ value, label, colour }: { value: number; label?: string; colour?: string }) {
  const pct = Math.max(0, Math.min(100, value));
  return (
    <div class="progress" role="progressbar" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(pct)}>
      <span style={{ width: pct + "%", background: colour }} />
    </div>
  );
}

export function EmptyState({ title, text, action }: { title?: string; text?: string; action?: ComponentChildren }) {
  return (
    <div class="empty">
      {title && <p class="empty-title">{title}</p>}
      {text && <p class="muted">{text}</p>}
      {action}
    </div>
  );
}

export function Switch({ checked, onChange, label, hint }: { checked: boolean; onChange: (v: boolean) => void; label: string; hint?: string }) {
  return (
    <label class="switch-row">
      <span>
        <span class="switch-label">{label}</span>
        {hint && <span class="muted small block">{hint}</span>}
      </span>
      <input type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.currentTarget.checked)} />
    </label>
  );
}

export function Segmented<T extends string>({ value, onChange, options, label }: { value: T; onChange: (v: T) => void; options: { value: T; label: string }[]; label: string }) {
  return (
    <div class="segmented" role="tablist" aria-label={label}>
      {options.map((o) => (
        <button type="button" key={o.value} role="tab" aria-selected={o.value === value} class={o.value === value ? "on" : ""} onClick={() => onChange(o.value)}>
          {o.label}
        </button>
      ))}
    </div>
  );
}
