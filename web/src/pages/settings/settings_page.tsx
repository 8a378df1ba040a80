// "Configurações" ("/config" and "/config/:secao"): on narrow screens the hub of sections with their
// summaries, or one section; on wide screens the side navigation beside the chosen section ("Aparência"
// by default). Older anchors (#pin, #avisos …) lead to their section.
import { useEffect, useState } from "preact/hooks";
import { ChevronRight } from "lucide-preact";
import { PageHeader } from "../../ui/controls";
import { useView } from "../../ui/data";
import { useWide } from "../../ui/media";
import { navigate } from "../../shell/router";
import type { PageProps } from "../../shell/routes";
import { ProfileSection } from "./profile_section";
import { DalviSection, DataLinksSection, DeviceSection, LookSection, NoticesSection, SecuritySection } from "./other_sections";
import type { SectionInfo, SettingsView } from "./settings_view";

const ANCHORS: Record<string, string> = {
  perfil: "perfil",
  pin: "seguranca",
  seguranca: "seguranca",
  avisos: "avisos",
  alertas: "avisos",
  notificacoes: "avisos",
  email: "avisos",
  noticias: "avisos",
  servidor: "avisos",
  dalvi: "dalvi",
  computador: "aparelho",
  instalar: "aparelho",
};


function SectionBody({ id, view, pinOpen, setPinOpen }: { id: string; view: SettingsView; pinOpen: boolean; setPinOpen: (v: boolean) => void }) {
  switch (id) {
    case "perfil":
      return <ProfileSection view={view} />;
    case "aparencia":
      return <LookSection view={view} />;
    case "seguranca":
      return <SecuritySection view={view} pinOpen={pinOpen} setPinOpen={setPinOpen} />;
    case "avisos":
      return <NoticesSection view={view} />;
    case "dalvi":
      return <DalviSection view={view} />;
    case "dados":
      return <DataLinksSection view={view} />;
    default:
      return <DeviceSection view={view} />;
  }
}

function Hub({ sections, current }: { sections: SectionInfo[]; current: string | null }) {
  const groups: { name: string; items: SectionInfo[] }[] = [];
  for (const s of sections.slice(1)) {
    const g = groups.find((x) => x.name === s.group);
    if (g) g.items.push(s);
    else groups.push({ name: s.group, items: [s] });
  }
  const profile = sections[0];
  return (
    <nav class="settings-nav" aria-label="Seções das configurações">
      <a class={"more-row profile-row" + (current === "perfil" ? " on" : "")} href="#/config/perfil" aria-current={current === "perfil" ? "page" : undefined}>
        <span>
          <span class="row-name">{profile.summary}</span>
          <span class="row-sub">Foto, nome e dados financeiros</span>
        </span>
        <ChevronRight size={18} aria-hidden="true" />
      </a>
      {groups.map((g) => (
        <div key={g.name}>
          <h2 class="list-title">{g.name}</h2>
          <ul class="more-list">
            {g.items.map((s) => (
              <li key={s.id}>
                <a class={"more-row" + (current === s.id ? " on" : "")} href={"#/config/" + s.id} aria-current={current === s.id ? "page" : undefined}>
                  <span>
                    <span class="row-name">{s.nav}</span>
                    <span class="row-sub">{s.summary}</span>
                  </span>
                  <ChevronRight size={18} aria-hidden="true" />
                </a>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </nav>
  );
}

// Set by an old "#pin" anchor for the page that the redirect shows next.
let pinRequested = false;

export default function SettingsPage({ section, params }: PageProps) {
  const { data: view } = useView<SettingsView>("view.settings");
  const wide = useWide();
  const [pinOpen, setPinOpen] = useState(() => {
    const asked = pinRequested;
    pinRequested = false;
    return asked;
  });

  // An old anchor ("/config#pin" arrives as the parameter secao) leads to its section; "#pin" and
  // "#seguranca" open the PIN form too.
  const oldAnchor = !section ? params.secao : undefined;
  useEffect(() => {
    if (!oldAnchor) return;
    const name = oldAnchor;
    if (name === "pin" || name === "seguranca") {
      pinRequested = true;
      setPinOpen(true);
    }
    navigate(ANCHORS[name] ? "/config/" + ANCHORS[name] : "/config", { replace: true });
  }, [oldAnchor]);

  const route = section ? "/config/" + section : "/config";
  if (!view) return <section class="page loading" data-route={route} aria-busy="true" />;
  const known = view.sections.find((s) => s.id === section);
  const chosen = known ?? (wide ? view.sections.find((s) => s.id === "aparencia")! : null);

  if (!chosen)
    return (
      <section class="page settings-page" data-route={route}>
        <PageHeader title="Configurações" subtitle="As mudanças são salvas na hora." />
        <Hub sections={view.sections} current={null} />
      </section>
    );

  return (
    <section class={"page settings-page" + (wide ? " split" : "")} data-route={route}>
      {wide ? <p class="muted">As mudanças são salvas na hora.</p> : <PageHeader title={chosen.label} />}
      <div class="settings-layout">
        {wide && <Hub sections={view.sections} current={chosen.id} />}
        <div class="settings-main card" aria-labelledby="settings-section-title">
          <h2 id="settings-section-title" class="section-title">
            {chosen.label}
          </h2>
          <p class="muted small">{chosen.support}</p>
          <SectionBody id={chosen.id} view={view} pinOpen={pinOpen} setPinOpen={setPinOpen} />
        </div>
      </div>
    </section>
  );
}
