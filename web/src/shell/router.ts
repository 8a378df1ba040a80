// Hash routing: the route is what follows "#" ("/mes?ver=contas"). The current route is read from the
// address; `navigate` changes it; `useRoute` re-renders a component when it changes.
import { useEffect, useState } from "preact/hooks";

export interface Route {
  /** The path without the query: "/config/perfil". */
  path: string;
  /** The query's values: {ver: "contas"}. */
  params: Record<string, string>;
  /** Counts every navigation, also to the route already shown (the error boundary resets on it). */
  visit: number;
}

let visits = 0;
const listeners = new Set<() => void>();

/** Splits "#/mes?ver=contas" (or "/mes?ver=contas") into path and params; "" is "/". The path is
 *  decoded; a malformed one ("/config/%E0") is the home page. */
export function parseRoute(hash: string, visit = visits): Route {
  let text = hash.replace(/^#/, "");
  // An anchor inside the route ("/orcamento#limites") names a section, as "?secao=limites" does.
  const anchorAt = text.indexOf("#");
  const anchor = anchorAt >= 0 ? text.slice(anchorAt + 1) : "";
  if (anchorAt >= 0) text = text.slice(0, anchorAt);
  const q = text.indexOf("?");
  let path = (q >= 0 ? text.slice(0, q) : text) || "/";
  try {
    path = decodeURIComponent(path);
  } catch {
    return { path: "/", params: {}, visit };
  }
  if (!path.startsWith("/")) path = "/" + path;
  if (path.length > 1) path = path.replace(/\/+$/, "");
  const params: Record<string, string> = {};
  if (q >= 0) new URLSearchParams(text.slice(q + 1)).forEach((v, k) => (params[k] = v));
  if (anchor && !("secao" in params)) params.secao = anchor;
  return { path, params, visit };
}

export function currentRoute(): Route {
  return parseRoute(window.location.hash);
}

function notify() {
  visits++;
  for (const l of [...listeners]) l();
}

if (typeof window !== "undefined") window.addEventListener("hashchange", notify);

/** Goes to `route` ("/mes?ver=contas"); with replace the history entry is replaced. */
export function navigate(route: string, options: { replace?: boolean } = {}): void {
  const target = "#" + (route.startsWith("/") ? route : "/" + route);
  if (window.location.hash === target || (target === "#/" && window.location.hash === "")) {
    notify(); // same route: no hashchange, but the page should still hear it
    return;
  }
  if (options.replace) {
    history.replaceState(history.state, "", target);
    notify();
  } else {
    window.location.hash = target;
  }
}

/** The current route, kept up to date. */
export function useRoute(): Route {
  const [route, setRoute] = useState(currentRoute);
  useEffect(() => {
    const update = () => setRoute(currentRoute());
    listeners.add(update);
    update();
    return () => void listeners.delete(update);
  }, []);
  return route;
}
