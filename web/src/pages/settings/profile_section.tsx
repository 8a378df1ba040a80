// "Meu perfil": each field is saved when it is left (or chosen); the engine checks it and answers a
// warning that does not stop the write (a retirement age not above the age).
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { CityField } from "./city_field";
import { ProfilePhoto } from "./profile_photo";
import type { SettingsView } from "./settings_view";

type Profile = SettingsView["profile"];
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function ProfileSection({ view }: { view: SettingsView }) {
  const p = view.profile;
  const [name, setName] = useState(p.name);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [warning, setWarning] = useState<string | null>(null);
  useEffect(() => setName(p.name), [p.name]);

  const save = async (field: keyof Profile, value: unknown) => {
    try {
      const answer = await call<{ warning?: string }>("saveProfile", { patch: { [field]: value } });
      setErrors((e) => ({ ...e, [field]: "" }));
      if (field === "retirementAge" || field === "birthDate") setWarning(answer.warning ?? null);
    } catch (e) {
      setErrors((all) => ({ ...all, [field]: message(e) }));
    }
  };
  const errorOf = (field: string) =>
    errors[field] ? (
      <span id={`perfil-${field}-error`} class="tone-bad small" role="alert">
        {errors[field]}
      </span>
    ) : null;

  const toggleObjective = (id: string) => {
    const next = p.objectives.includes(id) ? p.objectives.filter((o) => o !== id) : [...p.objectives, id];
    void save("objectives", next);
  };

  return (
    <div class="settings-section">
      <h2 class="sub-title">Foto de perfil</h2>
      <ProfilePhoto photo={p.photo} name={p.name} />
      <h2 class="sub-title">Sobre você</h2>
      <label class="field">
        <span>Nome</span>
        <input value={name} autoComplete="name" aria-invalid={Boolean(errors.name)} aria-describedby="perfil-name-error" onInput={(e) => setName(e.currentTarget.value)} onBlur={() => name !== p.name && void save("name", name)} />
        {errorOf("name")}
      </label>
      <label class="field">
        <span>Data de nascimento</span>
        <input type="date" value={p.birthDate} aria-describedby="perfil-birth-hint" onChange={(e) => void save("birthDate", e.currentTarget.value)} />
        <span id="perfil-birth-hint" class="muted small">
          {view.age !== null ? `${view.age} anos` : ""}
        </span>
        {errorOf("birthDate")}
      </label>
      <label class="field">
        <span>Estado</span>
        <select value={p.uf} onChange={(e) => void save("uf", e.currentTarget.value)}>
          <option value="">Selecione</option>
          {view.choices.states.map((s) => (
            <option key={s.id} value={s.id}>
              {s.label}
            </option>
          ))}
        </select>
      </label>
      <CityField uf={p.uf} city={p.city} save={(city) => void save("city", city)} />

      <h2 class="sub-title">Sua vida financeira</h2>
      <label class="field">
        <span>Tipo de renda</span>
        <select value={p.incomeType} aria-describedby="perfil-income-hint" onChange={(e) => void save("incomeType", e.currentTarget.value)}>
          {view.choices.incomeTypes.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
        <span id="perfil-income-hint" class="muted small">
          Reserva ideal: {view.reserveMonths} meses de despesas.
        </span>
      </label>
      <label class="field">
        <span>Dependentes</span>
        <input type="number" min={0} max={10} step={1} value={p.dependents} aria-describedby="perfil-dep-hint" onChange={(e) => void save("dependents", Number(e.currentTarget.value))} />
        <span id="perfil-dep-hint" class="muted small">
          Pessoas que dependem da sua renda.
        </span>
        {errorOf("dependents")}
      </label>
      <label class="field">
        <span>Perfil de investidor</span>
        <select value={p.riskProfile} aria-describedby="perfil-risk-hint" onChange={(e) => void save("riskProfile", e.currentTarget.value)}>
          {view.choices.riskProfiles.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
        <span id="perfil-risk-hint" class="muted small">
          Muda as sugestões de investimento.
        </span>
      </label>
      <label class="field">
        <span>Idade para se aposentar (anos)</span>
        <input type="number" min={30} max={90} step={1} value={p.retirementAge} aria-invalid={Boolean(warning)} aria-describedby="perfil-retire-warning" onChange={(e) => void save("retirementAge", Number(e.currentTarget.value))} />
        <span id="perfil-retire-warning" class="tone-bad small" role="alert">
          {warning ?? errors.retirementAge ?? ""}
        </span>
      </label>
      <fieldset class="chips">
        <legend>Objetivos</legend>
        {view.choices.objectives.map((o) => (
          <button key={o.id} type="button" class={"chip" + (p.objectives.includes(o.id) ? " on" : "")} aria-pressed={p.objectives.includes(o.id)} onClick={() => toggleObjective(o.id)}>
            {o.label}
          </button>
        ))}
      </fieldset>
    </div>
  );
}
