// The desktop program's transport. The page comes from the program's own lorva:// scheme, so engine
// calls are the same-origin requests of the browser transport (no network port behind them); the
// host's own commands go to api/host/; events arrive by the program calling window.__lorvaHostEvent.
import { EngineError, httpTransport, type EventHandler, type Transport } from "./transport";

declare global {
  interface Window {
    /** Called by the desktop program with each event; answers whether the face took it. */
    __lorvaHostEvent?: (name: string, data: unknown) => boolean;
  }
}

/** Commands the desktop program answers itself rather than the engine. */
export const HOST_COMMANDS = new Set([
  "notify_open",
  "set_keep_in_tray",
  "app_installed",
  "saveFile",
  "open_url",
  "autostart_enable",
  "autostart_disable",
  "autostart_is_enabled",
]);

const UNREACHABLE = "Não foi possível falar com o Lorva. Verifique se ele ainda está aberto.";

async function hostCommand(name: string, args: Record<string, unknown>): Promise<unknown> {
  let response: Response;
  let body: { error?: unknown; field?: unknown } | unknown;
  try {
    response = await fetch(`api/host/${encodeURIComponent(name)}`, { method: "POST", body: JSON.stringify(args) });
    body = await response.json();
  } catch {
    throw new EngineError(UNREACHABLE);
  }
  if (response.ok) return body;
  const e = (body ?? {}) as { error?: unknown; field?: unknown };
  throw new EngineError(typeof e.error === "string" ? e.error : UNREACHABLE, typeof e.field === "string" ? e.field : undefined, response.status);
}

const listeners = new Set<EventHandler>();

export const desktopTransport: Transport = {
  call(op, args) {
    return HOST_COMMANDS.has(op) ? hostCommand(op, args) : httpTransport.call(op, args);
  },
  listen(handler) {
    listeners.add(handler);
    return () => void listeners.delete(handler);
  },
};

// Installed before the root starts: the bridge picks up window.__lorvaTransport when it loads.
if (typeof window !== "undefined" && window.location.protocol === "lorva:") {
  window.__lorvaHostEvent = (name, data) => {
    for (const handler of [...listeners]) handler(name, data);
    return listeners.size > 0;
  };
  window.__lorvaTransport = desktopTransport;
}
