// "Cidade" of "Sobre você": the chosen state's municipalities (the engine keeps each list on the device
// once read); a stored city missing from the list is still offered; when the list cannot be loaded, a
// free text field that keeps what was typed.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";

type CityList = { state: "loading" } | { state: "ready"; names: string[] } | { state: "failed"; message: string };

export function CityField({ uf, city, save }: { uf: string; city: string; save: (city: string) => void }) {
  const [list, setList] = useState<CityList>({ state: "loading" });
  const [typed, setTyped] = useState(city);
  useEffect(() => setTyped(city), [city]);
  useEffect(() => {
    if (!uf) return;
    let current = true;
    setList({ state: "loading" });
    call<{ names: string[] }>("municipalities", { uf }).then(
      (r) => current && setList({ state: "ready", names: r.names }),
      (e: unknown) => current && setList({ state: "failed", message: e instanceof Error ? e.message : String(e) }),
    );
    return () => {
      current = false;
    };
  }, [uf]);

  if (uf && list.state === "failed")
    return (
      <label class="field">
        <span>Cidade</span>
        <input
          value={typed}
          placeholder="Sua cidade"
          autoComplete="address-level2"
          aria-describedby="perfil-city-hint"
          onInput={(e) => setTyped(e.currentTarget.value)}
          onBlur={() => typed !== city && save(typed)}
        />
        <span id="perfil-city-hint" class="muted small">
          {list.message}
        </span>
      </label>
    );

  const names = uf && list.state === "ready" ? list.names : [];
  const offered = city && !names.includes(city) ? [city, ...names] : names;
  const waiting = !uf ? "Escolha o estado primeiro" : list.state === "loading" ? "Carregando cidades…" : null;
  return (
    <label class="field">
      <span>Cidade</span>
      <select value={waiting ? "" : city} disabled={waiting !== null} aria-busy={uf && list.state === "loading" ? "true" : undefined} onChange={(e) => save(e.currentTarget.value)}>
        <option value="">{waiting ?? "Selecione"}</option>
        {!waiting &&
          offered.map((name) => (
            <option key={name} value={name}>
              {name}
            </option>
          ))}
      </select>
    </label>
  );
}
