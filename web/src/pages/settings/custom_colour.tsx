// "Sua cor": a colour code or the colour picker. The engine refuses a colour too light for white text;
// its message then offers the darker shade, and the app keeps the colour it had until one is chosen.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { generatePalette } from "../../shell/theme/generated";
import type { SettingsView } from "./settings_view";

interface Answer {
  ok: boolean;
  message?: string;
  suggestion?: string;
  minimum?: string;
}

export function CustomColour({ view }: { view: SettingsView }) {
  const current = view.look.customColor;
  const [code, setCode] = useState(current || "#0F6E5C");
  const [error, setError] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<Answer | null>(null);
  useEffect(() => setCode(current || "#0F6E5C"), [current]);

  const apply = async (text: string) => {
    setCode(text);
    try {
      const answer = await call<Answer>("setPreference", { key: "customColor", value: text });
      setError(null);
      setRefusal(answer.ok ? null : answer);
    } catch (e) {
      setRefusal(null);
      setError(e instanceof Error ? e.message : String(e));
    }
  };
  const shown = current ? generatePalette(current, false) : null;

  return (
    <div class="custom-colour">
      <label class="field">
        <span>Código da cor</span>
        <input
          value={code}
          maxLength={7}
          spellcheck={false}
          autoComplete="off"
          aria-invalid={Boolean(error)}
          aria-describedby="colour-code-error"
          onInput={(e) => setCode(e.currentTarget.value)}
          onChange={(e) => void apply(e.currentTarget.value)}
        />
        <span id="colour-code-error" class="tone-bad small" role="alert">
          {error ?? ""}
        </span>
      </label>
      <label class="colour-picker">
        <input type="color" value={/^#[0-9a-f]{6}$/i.test(code) ? code : "#0f6e5c"} onChange={(e) => void apply(e.currentTarget.value.toUpperCase())} />
        <span>Escolher no seletor de cores</span>
      </label>
      {refusal && (
        <div class="warn-box" role="alert">
          <p>{refusal.message}</p>
          <div class="button-row">
            <button type="button" class="btn primary" onClick={() => void apply(refusal.suggestion!)}>
              Usar {refusal.suggestion}
            </button>
            <button type="button" class="btn ghost" onClick={() => (setRefusal(null), setCode(current || "#0F6E5C"))}>
              Escolher outra
            </button>
          </div>
          <p class="muted small">Enquanto o aviso estiver aberto, o app continua com a cor anterior.</p>
        </div>
      )}
      {shown && (
        <div class="colour-preview">
          <h3 class="field-title">Tons que o app gerou</h3>
          <div class="preview-row">
            <span class="preview-top" style={{ background: shown.top, color: "#FFFFFF" }}>
              Texto branco no topo
            </span>
            <span class="preview-button" style={{ background: shown.primary, color: shown["on-strong"] }}>
              Texto do botão
            </span>
            <span class="preview-link" style={{ color: shown["primary-text"], background: shown.surface }}>
              Links e destaques
            </span>
          </div>
          <p class="muted small">O app escurece ou clareia os tons até o texto ficar legível: no mínimo {refusal?.minimum ?? "4,5 : 1"}, a regra de acessibilidade.</p>
        </div>
      )}
    </div>
  );
}
