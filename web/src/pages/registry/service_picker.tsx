// The service picker other editors use (a bill's service): the chosen service, or the one the engine
// detects from the name ("(automático)"), a search over the service catalogue, and, on request, over
// the brand-icon file; a logo picked there becomes one of the person's services (saveCustomService).
// Value: a service key, "" for detection by name, "none" for no service icon.
import { useEffect, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { toast } from "../../ui/toast";
import { fold, loadBrandIcons, searchBrandIcons, serviceOfIcon, type BrandIcon } from "./brand_icons";

interface Service {
  key: string;
  name: string;
  color?: string;
  path?: string;
}

let catalogue: Promise<Service[]> | null = null;
const serviceCatalogue = () => (catalogue ??= call<Service[]>("serviceCatalogue").catch((e) => ((catalogue = null), Promise.reject(e))));

function BrandGlyph({ icon }: { icon: BrandIcon }) {
  return (
    <svg viewBox="0 0 24 24" width={20} height={20} aria-hidden="true">
      <path d={icon[3]} fill={"#" + icon[2]} />
    </svg>
  );
}

export function ServicePicker({ name, value, onChange }: { name: string; value: string; onChange: (key: string) => void }) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [services, setServices] = useState<Service[]>([]);
  const [shown, setShown] = useState<Service | null>(null);
  const [icons, setIcons] = useState<"idle" | "loading" | "failed" | BrandIcon[]>("idle");

  useEffect(() => {
    let live = true;
    const ask = value === "" ? call<Service | null>("detectService", { name }) : value === "none" ? Promise.resolve(null) : call<Service | null>("serviceByKey", { key: value });
    ask.then((s) => live && setShown(s), () => live && setShown(null));
    return () => void (live = false);
  }, [name, value]);

  useEffect(() => {
    if (open && services.length === 0) serviceCatalogue().then(setServices, (e: Error) => toast(e.message, "error"));
  }, [open]);

  const label = value === "none" ? "Sem ícone de serviço" : shown ? shown.name + (value === "" ? " (automático)" : "") : "Escolher serviço";
  const q = fold(query.trim());
  const matches = services.filter((s) => !q || fold(s.name).includes(q) || s.key.includes(q));
  const listed = new Set(matches.map((s) => s.key));
  const more = Array.isArray(icons) ? searchBrandIcons(icons, query).filter((i) => !listed.has(i[0])) : [];

  const choose = (key: string) => {
    onChange(key);
    setOpen(false);
  };
  const chooseIcon = async (icon: BrandIcon) => {
    try {
      const saved = await call<Service>("saveCustomService", { service: serviceOfIcon(icon) });
      choose(saved.key);
    } catch (e) {
      toast(e instanceof Error ? e.message : String(e), "error");
    }
  };
  const loadIcons = async () => {
    setIcons("loading");
    try {
      setIcons(await loadBrandIcons());
    } catch {
      setIcons("failed");
    }
  };
  const fileButton =
    icons === "loading" ? "Carregando logos…" : icons === "failed" ? "Não carregou. Tentar de novo" : query.trim().length >= 2 ? `Buscar "${query.trim()}" em mais de 3.000 logos` : "Não achou? Digite o nome e busque em mais de 3.000 logos";

  return (
    <div class="svc-picker">
      <button type="button" class="select" aria-expanded={open} aria-label={"Serviço: " + label} onClick={() => setOpen(!open)}>
        <span>{label}</span>
      </button>
      {open && (
        <div class="svc-panel">
          <input
            class="search"
            aria-label="Buscar serviço"
            placeholder="Buscar serviço"
            value={query}
            onInput={(e) => setQuery(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key !== "Enter") return;
              e.preventDefault();
              if (matches[0]) choose(matches[0].key);
              else if (more[0]) void chooseIcon(more[0]);
            }}
          />
          {matches.length ? (
            <ul class="reg-brand-results">
              {matches.map((s) => (
                <li key={s.key}>
                  <button type="button" class={"reg-brand" + (s.key === value ? " on" : "")} aria-pressed={s.key === value} onClick={() => choose(s.key)}>
                    {s.name}
                  </button>
                </li>
              ))}
            </ul>
          ) : (
            services.length > 0 && <p class="muted small">Nenhum serviço da lista com esse nome.</p>
          )}
          {Array.isArray(icons) ? (
            <>
              <p class="reg-label">Mais logos</p>
              {more.length ? (
                <ul class="reg-brand-results">
                  {more.map((icon) => (
                    <li key={icon[0]}>
                      <button type="button" class="reg-brand" onClick={() => void chooseIcon(icon)}>
                        <BrandGlyph icon={icon} />
                        {icon[1]}
                      </button>
                    </li>
                  ))}
                </ul>
              ) : (
                <p class="muted small">Nenhum logo encontrado. Dá para deixar sem ícone de serviço.</p>
              )}
            </>
          ) : (
            <button type="button" class="btn small" disabled={icons === "loading"} onClick={() => void loadIcons()}>
              {fileButton}
            </button>
          )}
          <div class="actions">
            <button type="button" class="btn small ghost" onClick={() => choose("")}>
              Detectar pelo nome
            </button>
            <button type="button" class="btn small ghost" onClick={() => choose("none")}>
              Sem ícone de serviço
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
