// The root of the face: loads the data through the engine, starts the face's own background work in a
// fixed order, and decides what the window shows (boot screen, failure screen, onboarding or the app).
// The data-side jobs (reconciliation, sync, alerts, news, update checks) run in the engine.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { call, onEvent } from "../bridge/bridge";
import { currentHost, type HostKind } from "../bridge/host";
import { applyTheme, systemPrefersDark, systemReducesMotion } from "./theme/apply";
import { applyFont, applyMotion } from "./theme/fonts";
import { BOOT_MIN_MS, BOOT_MIN_REDUCED_MS, dismissBoot, removeBootNow } from "./boot_screen";
import { navigate, useRoute } from "./router";
import { matchRoute, preloadAll, preloadRoute } from "./routes";
import { ErrorBoundary } from "./error_boundary";
import { RoutedPage } from "./lazy_page";
import { LegalGate, legalGateOpen } from "./legal_gate";
import { FailureScreen } from "./failure_screen";
import { Layout } from "./layout";
import { Onboarding } from "./onboarding";
import { toast, ToastArea } from "../ui/toast";
import { ConfirmHost } from "../ui/confirm";
import { setLockedProbe } from "../ui/dialog";
import { PrivacyContext } from "../ui/money";
import { LockScreen, PrivacyCover } from "./lock_screen";
import { NavContext, type NavView } from "./nav_view";
import { onMonthChange, seedViewedMonth } from "./month_state";
import { pageTitle } from "./nav_table";
import { onceEvery, SAVE_ERROR_INTERVAL_MS, saveErrorDetail, saveErrorText } from "./save_error";
import { SessionContext } from "./session";
import { UpdateDialogs } from "./update/release_notes";
import { startUpdateChecks } from "./update/update_store";

export const SLOW_LOAD_MS = 15_000;
const PRELOAD_DELAY_MS = 2_500;

type Phase = { kind: "loading" } | { kind: "slow" } | { kind: "failed"; error: string; raw: string | null } | { kind: "ready" };

interface StoreState {
  hydrated: boolean;
  locked: boolean;
  hydrationError?: string;
}

const HIDDEN_LOCK_MS = 60_000;

export function Root() {
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  const [host, setHost] = useState<HostKind>("browser");
  const [locked, setLocked] = useState(false);
  const [nav, setNav] = useState<NavView | null>(null);
  const [hidden, setHidden] = useState(false);
  const [systemDark, setSystemDark] = useState(systemPrefersDark);
  const route = useRoute();
  const settings = nav?.settings ?? {};
  const lockedRef = useRef(locked);
  lockedRef.current = locked;
  setLockedProbe(() => lockedRef.current);

  // Loading (only the frame's view model and the lock; pages ask for their own), and the slow screen.
  useEffect(() => {
    let gone = false;
    const slow = setTimeout(() => {
      if (gone) return;
      setPhase((p) => (p.kind === "loading" ? { kind: "slow" } : p));
      removeBootNow();
    }, Math.max(0, SLOW_LOAD_MS - performance.now()));
    (async () => {
      setHost(await currentHost());
      try {
        const state = await call<StoreState>("storeState");
        if (state.hydrationError !== undefined) {
          const raw = await call<string | null>("rawStoredData").catch(() => null);
          if (gone) return;
          removeBootNow();
          setPhase({ kind: "failed", error: state.hydrationError, raw });
          return;
        }
        const first = await call<NavView>("view.nav");
        if (gone) return;
        seedViewedMonth(first.month.viewed);
        setLocked(state.locked);
        setNav(first);
        setPhase({ kind: "ready" });
        const ready = Promise.all([document.fonts.ready, ...["/mes", "/calendario", "/mais"].map(preloadRoute)]);
        void dismissBoot(systemReducesMotion() ? BOOT_MIN_REDUCED_MS : BOOT_MIN_MS, ready);
      } catch (e) {
        if (gone) return;
        removeBootNow();
        setPhase({ kind: "failed", error: e instanceof Error ? e.message : String(e), raw: null });
      } finally {
        clearTimeout(slow);
      }
    })();
    return () => {
      gone = true;
      clearTimeout(slow);
    };
  }, []);

  // A change re-asks the frame's view model and the lock; pages re-ask their own.
  useEffect(() => {
    if (phase.kind !== "ready") return;
    let pending = false;
    let again = false;
    const refresh = async () => {
      if (pending) return void (again = true);
      pending = true;
      try {
        const [next, state] = await Promise.all([call<NavView>("view.nav"), call<StoreState>("storeState")]);
        setLocked(state.locked);
        setNav(next);
      } catch {
        // The next change tries again.
      } finally {
        pending = false;
        if (again) {
          again = false;
          void refresh();
        }
      }
    };
    const offChanged = onEvent("changed", () => void refresh());
    const offLock = onEvent("lock", (data) => setLocked(Boolean((data as { locked?: boolean } | null)?.locked)));
    const offToday = onEvent("today", () => void refresh());
    const offMonth = onMonthChange(() => void refresh());
    return () => {
      offChanged();
      offLock();
      offToday();
      offMonth();
    };
  }, [phase.kind]);

  // 2. Theme, typeface and motion: from the settings once loaded, and on the system's scheme changes.
  useEffect(() => {
    const media = window.matchMedia?.("(prefers-color-scheme: dark)");
    const update = () => setSystemDark(media.matches);
    media?.addEventListener("change", update);
    return () => media?.removeEventListener("change", update);
  }, []);
  useEffect(() => {
    if (!nav) return;
    applyTheme(document.documentElement, settings.theme as string, settings.palette as string, systemDark, (settings.customColor as string) || null);
  }, [nav && settings.theme, nav && settings.palette, nav && settings.customColor, systemDark, Boolean(nav)]);
  useEffect(() => {
    if (!nav) return;
    void applyFont(document.documentElement, String(settings.font ?? "geist"));
    applyMotion(document.documentElement, settings.animations as boolean | undefined);
  }, [nav && settings.font, nav && settings.animations, Boolean(nav)]);

  // 3. The host: keep-in-tray follows the setting; an installed build decides start at login once.
  useEffect(() => {
    if (host !== "desktop" || !nav) return;
    void call("set_keep_in_tray", { enabled: settings.keepInTray !== false }).catch(() => {});
  }, [host, nav && settings.keepInTray]);
  useEffect(() => {
    if (host !== "desktop" || !nav || settings.launchAtLogin !== null) return;
    void call<boolean>("app_installed")
      .then((installed) => installed && call("setSettings", { patch: { launchAtLogin: true }, silent: true }))
      .catch(() => {});
  }, [host, Boolean(nav)]);

  // The host's events: a route to open, and the window going to the tray (locks when a PIN exists).
  const pinSet = nav?.pinSet ?? false;
  useEffect(() => {
    const offRoute = onEvent("open-route", (r) => navigate(typeof r === "string" && r ? r : "/"));
    const offTray = onEvent("went-to-tray", () => {
      if (pinSet) void call("lockNow").catch(() => {});
    });
    return () => {
      offRoute();
      offTray();
    };
  }, [pinSet]);

  // Hidden for more than a minute: locked on return; while hidden, the cover hides the data.
  useEffect(() => {
    let hiddenAt = 0;
    const onVisibility = () => {
      if (document.visibilityState === "hidden") {
        hiddenAt = performance.now();
        setHidden(true);
      } else {
        if (pinSet && hiddenAt && performance.now() - hiddenAt > HIDDEN_LOCK_MS) void call("lockNow").catch(() => {});
        hiddenAt = 0;
        setHidden(false);
      }
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, [pinSet]);

  // The update check: at once, every 30 minutes and on becoming visible (the engine keeps it to one
  // request every 6 hours).
  useEffect(() => (phase.kind === "ready" ? startUpdateChecks() : undefined), [phase.kind === "ready"]);

  // The save-failure toast, at most once a minute.
  useEffect(() => {
    const gate = onceEvery(SAVE_ERROR_INTERVAL_MS, () => performance.now());
    return onEvent("save-error", (data) => {
      if (gate()) toast(saveErrorText(saveErrorDetail(data)), "error");
    });
  }, []);

  // Once loaded, fetch every lazily loaded page in the background.
  useEffect(() => {
    if (phase.kind !== "ready") return;
    let gone = false;
    const timer = setTimeout(() => void preloadAll(() => gone), PRELOAD_DELAY_MS);
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, [phase.kind === "ready"]);

  // A tab title per route.
  useEffect(() => {
    document.title = nav?.onboarded === false ? "Lorva" : pageTitle(route.path) + " · Lorva";
  }, [route.path, nav?.onboarded]);

  const session = useMemo(() => ({ host, locked, document: null }), [host, locked]);

  if (phase.kind === "loading") return <ToastArea />;
  if (phase.kind === "slow") return <FailureScreen host={host} slow />;
  if (phase.kind === "failed") return <FailureScreen host={host} slow={false} error={phase.error} raw={phase.raw} />;
  if (!nav) return null;

  const { entry, section } = matchRoute(route.path);
  const pageProps = { path: route.path, params: route.params, section };
  const legalPath = route.path === "/termos" || route.path === "/privacidade";
  // While locked nothing of the data renders behind the lock.
  const showLock = locked && nav.pinSet;

  return (
    <SessionContext.Provider value={session}>
      <NavContext.Provider value={nav}>
        <PrivacyContext.Provider value={nav.privacy}>
          {showLock ? null : !nav.onboarded ? (
            legalPath ? (
              <div class="screen legal-over-onboarding">
                <ErrorBoundary resetKey={route.visit}>
                  <RoutedPage key={route.visit} entry={entry} props={{ ...pageProps, onboarding: true }} />
                </ErrorBoundary>
              </div>
            ) : (
              <Onboarding />
            )
          ) : (
            <>
              <Layout path={route.path} locked={locked}>
                <ErrorBoundary resetKey={route.visit}>
                  <RoutedPage key={route.visit} entry={entry} props={pageProps} />
                </ErrorBoundary>
              </Layout>
              {legalGateOpen(settings, route.path) && <LegalGate settings={settings} />}
              <UpdateDialogs />
            </>
          )}
          <ConfirmHost />
          <ToastArea />
          {showLock && <LockScreen pinLength={typeof settings.pinLength === "number" ? settings.pinLength : null} />}
          {hidden && nav.pinSet && !showLock && <PrivacyCover />}
        </PrivacyContext.Provider>
      </NavContext.Provider>
    </SessionContext.Provider>
  );
}
