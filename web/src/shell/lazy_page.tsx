// Renders a route's page, loading its module on first use. A module that fails to load is thrown while
// rendering, so the error boundary reports it.
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";
import type { PageProps, RouteEntry } from "./routes";
import { ComingSoon } from "../pages/soon/coming_soon";

const loadedPages = new Map<string, ComponentType<PageProps>>();

export function RoutedPage({ entry, props }: { entry: RouteEntry; props: PageProps }) {
  const [, setTick] = useState(0);
  const [failure, setFailure] = useState<{ path: string; error: unknown } | null>(null);
  const Page = entry.page ?? loadedPages.get(entry.path);

  useEffect(() => {
    if (!entry.load || loadedPages.has(entry.path)) return;
    let gone = false;
    entry.load().then(
      (m) => {
        loadedPages.set(entry.path, m.default);
        if (!gone) setTick((t) => t + 1);
      },
      (error) => !gone && setFailure({ path: entry.path, error }),
    );
    return () => void (gone = true);
  }, [entry, props.path]);

  // The root mounts a fresh page on every visit, so the next visit tries again.
  if (failure && failure.path === entry.path) throw failure.error;
  if (!entry.load && !entry.page) return <ComingSoon title={entry.title} {...props} />;
  if (!Page) return <div class="page loading" aria-busy="true" />;
  return <Page {...props} />;
}
