// "Início e movimento": what the home shows first ("Topo do Início", "Valor principal do Início") and, on
// phones, the tab bar's middle slot. All are this device's own choices.
import { ChoiceGroup } from "./choice_group";
import { setPreference, type SettingsView } from "./settings_view";

export function HomeChoices({ view }: { view: SettingsView }) {
  const { look, choices } = view;
  return (
    <>
      <h3 class="field-title">Topo do Início</h3>
      <p class="muted small">Como o valor do mês aparece no alto da tela inicial.</p>
      <ChoiceGroup label="Topo do Início" value={look.homeTop} options={choices.homeTop.map((c) => ({ id: c.id, label: c.label, sample: c.text }))} onPick={(id) => void setPreference("homeTop", id)} />
      <h3 class="field-title">Valor principal do Início</h3>
      <p class="muted small">O número grande no alto da tela inicial.</p>
      <ChoiceGroup label="Valor principal do Início" value={look.homeTopValue} options={choices.homeTopValue.map((c) => ({ id: c.id, label: c.label, sample: c.text }))} onPick={(id) => void setPreference("homeTopValue", id)} />
    </>
  );
}

export function TabChoice({ view }: { view: SettingsView }) {
  const chosen = view.choices.tabs.find((t) => t.route === view.look.tab) ?? view.choices.tabs[0];
  return (
    <label class="field">
      <span>Aba do meio na barra do celular</span>
      <select value={chosen.route} aria-describedby="tab-choice-hint" onChange={(e) => void setPreference("mobileNav", e.currentTarget.value)}>
        {view.choices.tabs.map((t) => (
          <option key={t.route} value={t.route}>
            {t.label}
          </option>
        ))}
      </select>
      <span id="tab-choice-hint" class="muted small">
        A barra fica: Início, Mês, {chosen.label}, Calendário e Mais.
      </span>
    </label>
  );
}
