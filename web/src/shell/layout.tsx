// The frame around the pages. Wide (≥ 64rem): skip link, collapsible sidebar, header with title, month
// switcher, search, "Lançar" and quick actions. Small: tab bar with its own slot, floating buttons that
// hide on scroll, the "Vendo ‹mês›" pill and swipes between tab pages.
import type { ComponentChildren } from "preact";
import { useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { Bell, Eye, EyeOff, Lock, Menu, MoreHorizontal, PanelLeftClose, Plus, Search, Wallet } from "lucide-preact";
import { call } from "../bridge/bridge";
import { NAV_GROUPS, NAV_ITEMS, pageTitle, tabRoutes, underRoute } from "./nav_table";
import { NavContext } from "./nav_view";
import { BackToCurrent, MonthSwitcher } from "./month_switcher";
import { CommandPalette } from "./command_palette";
import { listenShortcuts } from "./shortcuts";
import { attachSwipe } from "./swipe";
import { goTab, motionOff } from "./tab_transition";
import { navigate } from "./router";
import { dialogOpen } from "../ui/dialog";
import { toast } from "../ui/toast";
import { FrameContext } from "./frame";
import { EntryHost, openQuickEntry } from "../editor/entry_host";

const COLLAPSED_KEY = "lorva:sidebar-collapsed";
const PILL_ROUTES = ["/", "/mes", "/calendario", "/lancamentos", "/orcamento", "/relatorios", "/parcelas", "/cartoes", "/contas", "/renda"];

function readCollapsed(): boolean {
  try {
    return localStorage.getItem(COLLAPSED_KEY) === "1";
  } catch {
    return false;
  }
}

export function Layout({ path, locked, children }: { path: string; locked: boolean; children: ComponentChildren }) {
  const nav = useContext(NavContext)!;
  const [collapsed, setCollapsed] = useState(readCollapsed);
  const [palette, setPalette] = useState(false);
  const [fabHidden, setFabHidden] = useState(false);
  const content = useRef<HTMLElement>(null);
  const page = useRef<HTMLDivElement>(null);
  const tabs = tabRoutes(nav.tabSlot.route);
  const tabIndex = tabs.indexOf(path);
  const title = pageTitle(path);

  useEffect(() => {
    try {
      localStorage.setItem(COLLAPSED_KEY, collapsed ? "1" : "0");
    } catch {
      // Storage may be unavailable; the state still holds for this window.
    }
  }, [collapsed]);

  const newEntry = () => openQuickEntry();
  const lockedRef = useRef(locked);
  lockedRef.current = locked;
  useEffect(
    () =>
      listenShortcuts(
        { search: () => setPalette(true), toggleSidebar: () => setCollapsed((c) => !c), newEntry },
        () => ({ dialog: dialogOpen() || palette, locked: lockedRef.current }),
      ),
    [palette],
  );

  // Every route change scrolls to the top and brings the floating buttons back.
  useEffect(() => {
    content.current?.scrollTo?.(0, 0);
    window.scrollTo(0, 0);
    setFabHidden(false);
  }, [path]);

  // Floating buttons hide while scrolling down.
  useEffect(() => {
    let last = window.scrollY;
    const onScroll = () => {
      const y = window.scrollY;
      const bottom = document.documentElement.scrollHeight - window.innerHeight;
      if (y < 24 || y > bottom - 24) setFabHidden(false);
      else if (y - last > 6) setFabHidden(true);
      else if (last - y > 6) setFabHidden(false);
      else return;
      last = y;
    };
    window.addEventListener("scroll", onScroll, { passive: true });
    return () => window.removeEventListener("scroll", onScroll);
  }, []);

  // Swipes between the tab pages.
  useEffect(() => {
    if (tabIndex < 0 || !page.current) return;
    const el = page.current;
    return attachSwipe(el, {
      has: (dir) => tabIndex + dir >= 0 && tabIndex + dir < tabs.length,
      go: (dir) => {
        el.style.transform = "";
        goTab(tabs[tabIndex + dir], dir, el);
      },
      follow: (dx) => {
        if (!motionOff()) el.style.transform = `translateX(${dx}px)`;
      },
      settle: () => {
        el.style.transition = "transform 200ms ease";
        el.style.transform = "";
        setTimeout(() => (el.style.transition = ""), 200);
      },
    });
  }, [tabIndex, tabs.join()]);

  const togglePrivacy = () => void call("setSettings", { patch: { privacy: !nav.privacy }, silent: true }).catch((e: Error) => toast(e.message, "error"));
  const lockNow = () => void call("lockNow").catch((e: Error) => toast(e.message, "error"));
  const alertsLabel = nav.urgentAlerts ? `Alertas (${nav.urgentAlerts})` : "Alertas";

  const frame = useMemo(() => ({ openSearch: () => setPalette(true) }), []);

  return (
    <FrameContext.Provider value={frame}>
      <div class={"layout" + (collapsed ? " collapsed" : "")}>
        <a class="skip-link" href="#conteudo" onClick={(e) => (e.preventDefault(), content.current?.focus())}>
          Pular para o conteúdo
        </a>
        <aside class="sidebar only-wide" aria-label="Menu lateral">
          <a class="brand" href="#/" aria-label="lorva, início">
            <span class="brand-mark" aria-hidden="true">
              <Wallet size={18} />
            </span>
            {!collapsed && <span>lorva</span>}
          </a>
          <nav aria-label="Principal">
            {NAV_GROUPS.map((g) => (
              <div class="nav-group" key={g.title}>
                {collapsed ? <hr /> : <p class="nav-group-title">{g.title}</p>}
                {g.items.map((i) => {
                  const Icon = i.icon;
                  const current = underRoute(path, i.route);
                  const badge = i.route === "/alertas" && nav.urgentAlerts > 0;
                  return (
                    <a
                      key={i.route}
                      href={"#" + i.route}
                      class={"nav-item" + (current ? " on" : "")}
                      aria-current={current ? "page" : undefined}
                      aria-label={i.route === "/alertas" ? alertsLabel : undefined}
                      title={collapsed ? i.label : undefined}
                      onClick={() => current && navigate(i.route)}
                    >
                      <Icon size={18} aria-hidden="true" />
                      {!collapsed && <span>{i.short ?? i.label}</span>}
                      {badge && (collapsed ? <span class="dot" aria-hidden="true" /> : <span class="badge" data-count={nav.urgentAlerts} aria-hidden="true" />)}
                    </a>
                  );
                })}
              </div>
            ))}
          </nav>
          <button
            class="collapse-btn"
            aria-label={collapsed ? "Expandir menu lateral" : "Recolher menu lateral"}
            title={collapsed ? "Expandir menu (Ctrl+B)" : "Recolher menu (Ctrl+B)"}
            onClick={() => setCollapsed(!collapsed)}
          >
            {collapsed ? <Menu size={18} aria-hidden="true" /> : <PanelLeftClose size={18} aria-hidden="true" />}
            {!collapsed && <span>Recolher menu</span>}
          </button>
        </aside>
        <div class="main-col">
          <header class="header only-wide">
            <h1 class="header-title">{title}</h1>
            <MonthSwitcher month={nav.month} />
            <BackToCurrent month={nav.month} />
            <span class="spacer" />
            <button class="search-btn" aria-label="Buscar telas e ações" title="Buscar (Ctrl+K)" onClick={() => setPalette(true)}>
              <Search size={16} aria-hidden="true" />
              <span>Buscar</span>
              <kbd data-keys="Ctrl K" aria-hidden="true" />
            </button>
            <button class="btn primary small" title="Lançar (atalho: N)" onClick={newEntry}>
              <Plus size={16} aria-hidden="true" /> Lançar
            </button>
            <button class="icon-btn" aria-pressed={nav.privacy} aria-label={nav.privacy ? "Mostrar valores" : "Ocultar valores"} title={nav.privacy ? "Mostrar valores" : "Ocultar valores"} onClick={togglePrivacy}>
              {nav.privacy ? <EyeOff size={18} aria-hidden="true" /> : <Eye size={18} aria-hidden="true" />}
            </button>
            {nav.pinSet && (
              <button class="icon-btn" aria-label="Bloquear" title="Bloquear agora" onClick={lockNow}>
                <Lock size={18} aria-hidden="true" />
              </button>
            )}
            <a class="icon-btn" href="#/alertas" aria-label={alertsLabel} title="Alertas">
              <Bell size={18} aria-hidden="true" />
              {nav.urgentAlerts > 0 && <span class="dot" aria-hidden="true" />}
            </a>
            <a class="avatar" href="#/config/perfil" aria-label="Meu perfil" title="Meu perfil" data-initials={nav.profile.initials} />
          </header>
          <main id="conteudo" class="content" tabIndex={-1} ref={content}>
            <div class="page-slide" ref={page} data-tab-page={tabIndex >= 0 ? "1" : undefined}>
              {children}
            </div>
          </main>
        </div>
        {PILL_ROUTES.includes(path) && nav.month.viewed !== nav.month.current && (
          <div class={"month-pill only-small" + (fabHidden ? " hidden" : "")}>
            <span>Vendo {nav.month.viewed.slice(0, 4) === nav.month.current.slice(0, 4) ? nav.month.name : nav.month.short}</span>
            <BackToCurrent month={nav.month} />
          </div>
        )}
        <button class={"fab only-small" + (fabHidden ? " hidden" : "")} aria-label="Lançar gasto, entrada ou conta" onClick={newEntry}>
          <Plus size={24} aria-hidden="true" />
        </button>
        <nav class="tabbar only-small" aria-label="Abas">
          {tabs.map((route, i) => {
            const item = route === "/mais" ? null : NAV_ITEMS.find((n) => n.route === route);
            const label = route === "/mais" ? "Mais" : i === 2 ? nav.tabSlot.label : item?.short ?? item?.label ?? route;
            const Icon = item?.icon ?? MoreHorizontal;
            const on = route === "/" ? path === "/" : underRoute(path, route);
            return (
              <a
                key={route}
                href={"#" + route}
                class={on ? "on" : ""}
                aria-current={on ? "page" : undefined}
                onClick={(e) => {
                  if (e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
                  e.preventDefault();
                  goTab(route, tabIndex < 0 ? 0 : i - tabIndex, page.current);
                }}
              >
                <Icon size={22} aria-hidden="true" />
                <span>{label}</span>
              </a>
            );
          })}
        </nav>
        {palette && <CommandPalette onClose={() => setPalette(false)} />}
        <EntryHost />
      </div>
    </FrameContext.Provider>
  );
}
