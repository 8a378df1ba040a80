// The root of the face: loads the data through the engine, starts the face's own background work in a
// fixed order, and decides what the window shows (boot screen, failure screen, onboarding or the app).
// The data-side jobs (reconciliation, sync, alerts, news, update checks) run in the engine.
import { useEffect, useMemo, useState } from "preact/hooks";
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
import { toast, ToastArea } from "./toasts";
import { onceEvery, SAVE_ERROR_INTERVAL_MS, saveErrorDetail, saveErrorText } from "./save_error";
import { SessionContext } from "./session";

export const SLOW_LOAD_MS = 15_000;
const PRELOAD_DELAY_MS = 2_500;

type Doc = Record<string, unknown>;
type Phase =
  | { kind: "loading" }
  | { kind: "slow" }
  | { kind: "failed"; error: string; raw: string | null }
  | { kind: "ready"; doc: Doc };

interface StoreState {
  hydrated: boolean;
  locked: boolean;
  hydrationError?: string;
}

const settingsOf = (doc: Doc | null) => (doc?.settings ?? {}) as Record<string, unknown>;

export function Root() {
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  const [host, setHost] = useState<HostKind>("browser");
  const [locked, setLocked] = useState(false);
  const [systemDark, setSystemDark] = useState(systemPrefersDark);
  const route = useRoute();
  const doc = phase.kind === "ready" ? phase.doc : null;
  const settings = settingsOf(doc);

  // Loading, and the slow screen when it takes too long.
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
        const loaded = await call<Doc>("getDocument");
        if (gone) return;
        setLocked(state.locked);
        setPhase({ kind: "ready", doc: loaded });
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

  // Every change the engine announces brings the new document (and lock state).
  useEffect(() => {
    if (phase.kind !== "ready") return;
    let pending = false;
    let again = false;
    const refresh = async () => {
      if (pending) return void (again = true);
      pending = true;
      try {
        const [next, state] = await Promise.all([call<Doc>("getDocument"), call<StoreState>("storeState")]);
        setLocked(state.locked);
        setPhase((p) => (p.kind === "ready" ? { kind: "ready", doc: next } : p));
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
    return onEvent("changed", () => void refresh());
  }, [phase.kind]);

  // 2. Theme, typeface and motion: from the document once loaded, and on the system's scheme changes.
  useEffect(() => {
    const media = window.matchMedia?.("(prefers-color-scheme: dark)");
    const update = () => setSystemDark(media.matches);
    media?.addEventListener("change", update);
    return () => media?.removeEventListener("change", update);
  }, []);
  useEffect(() => {
    if (!doc) return;
    const root = document.documentElement;
    applyTheme(root, settings.theme as string, settings.palette as string, systemDark, (settings.customColor as string) || null);
  }, [doc && settings.theme, doc && settings.palette, doc && settings.customColor, systemDark, Boolean(doc)]);
  useEffect(() => {
    if (!doc) return;
    void applyFont(document.documentElement, String(settings.font ?? "geist"));
    applyMotion(document.documentElement, settings.animations as boolean | undefined);
  }, [doc && settings.font, doc && settings.animations, Boolean(doc)]);

  // 3. The host's events: a route to open, and the window going to the tray (locks when a PIN exists).
  useEffect(() => {
    const offRoute = onEvent("open-route", (route) => navigate(typeof route === "string" && route ? route : "/"));
    const offTray = onEvent("went-to-tray", async () => {
      try {
        const current = await call<Doc>("getDocument");
        if (settingsOf(current).pinHash) await call("setLocked", { flag: true });
      } catch {
        // Subscriptions fail silently.
      }
    });
    return () => {
      offRoute();
      offTray();
    };
  }, []);

  // 4. The save-failure toast, at most once a minute.
  useEffect(() => {
    const gate = onceEvery(SAVE_ERROR_INTERVAL_MS, () => performance.now());
    return onEvent("save-error", (data) => {
      if (gate()) toast(saveErrorText(saveErrorDetail(data)), "error", 10_000);
    });
  }, []);

  // 15. Once loaded, fetch every lazily loaded page in the background.
  useEffect(() => {
    if (phase.kind !== "ready") return;
    let gone = false;
    const timer = setTimeout(() => void preloadAll(() => gone), PRELOAD_DELAY_MS);
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, [phase.kind === "ready"]);

  const session = useMemo(() => ({ host, locked, document: doc }), [host, locked, doc]);

  if (phase.kind === "loading") return <ToastArea />;
  if (phase.kind === "slow") return <FailureScreen host={host} slow />;
  if (phase.kind === "failed") return <FailureScreen host={host} slow={false} error={phase.error} raw={phase.raw} />;

  const { entry, section } = matchRoute(route.path);
  const pageProps = { path: route.path, params: route.params, section };
  const profile = (phase.doc.profile ?? {}) as Record<string, unknown>;
  const onboarding = !profile.completedAt;
  const legalPath = route.path === "/termos" || route.path === "/privacidade";

  return (
    <SessionContext.Provider value={session}>
      {onboarding ? (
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
          <Layout path={route.path}>
            <ErrorBoundary resetKey={route.visit}>
              <RoutedPage key={route.visit} entry={entry} props={pageProps} />
            </ErrorBoundary>
          </Layout>
          {legalGateOpen(settings, route.path) && <LegalGate settings={settings} />}
        </>
      )}
      <ToastArea />
    </SessionContext.Provider>
  );
}
