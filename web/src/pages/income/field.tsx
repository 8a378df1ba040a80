// A labelled form field with its hint and its error, as the planning forms lay them out. The control
// inside carries the id, `aria-invalid` and `aria-describedby` it is given by `fieldAria`.
import type { ComponentChildren } from "preact";

export function fieldAria(id: string, error?: string, hint?: string) {
  const described = [hint ? id + "-hint" : "", error ? id + "-error" : ""].filter(Boolean).join(" ");
  return { id, "aria-invalid": error ? true : undefined, "aria-describedby": described || undefined };
}

export function Field({ id, label, hint, error, children, class: cls }: { id: string; label: string; hint?: string; error?: string; children: ComponentChildren; class?: string }) {
  return (
    <div class={"field" + (cls ? " " + cls : "")}>
      <label for={id}>{label}</label>
      {children}
      {hint && (
        <span class="field-hint" id={id + "-hint"}>
          {hint}
        </span>
      )}
      {error && (
        <span class="field-error" id={id + "-error"}>
          {error}
        </span>
      )}
    </div>
  );
}

/** Two or more choices as pressed buttons; inside a form they never submit it. */
export function Toggle<T extends string>({ value, onChange, options, label }: { value: T; onChange: (v: T) => void; options: { value: T; label: string }[]; label: string }) {
  return (
    <div class="segmented" role="group" aria-label={label}>
      {options.map((o) => (
        <button key={o.value} type="button" aria-pressed={o.value === value} class={o.value === value ? "on" : ""} onClick={() => onChange(o.value)}>
          {o.label}
        </button>
      ))}
    </div>
  );
}
