// The face's one door to the engine: `call` and `onEvent`, over whichever transport the host installed.
import "./desktop_transport";
import { httpTransport, type EventHandler, type Transport } from "./transport";

export { EngineError } from "./transport";

declare global {
  interface Window {
    /** Set by the desktop program before the face's modules run. */
    __lorvaTransport?: Transport;
  }
}

let transport: Transport = (typeof window !== "undefined" && window.__lorvaTransport) || httpTransport;

/** Replaces the transport (the desktop host; tests). Call before the root starts. */
export function useTransport(next: Transport): void {
  transport = next;
}

/** Runs an engine operation. Rejects with EngineError. */
export function call<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return transport.call(op, args) as Promise<T>;
}

// One engine stream for the whole face, opened on the first subscription and closed after the last.
const handlers = new Map<string, Set<(data: unknown) => void>>();
let stop: (() => void) | null = null;

const dispatch: EventHandler = (name, data) => {
  for (const h of [...(handlers.get(name) ?? [])]) {
    try {
      h(data);
    } catch (e) {
      console.error(e);
    }
  }
};

/** Calls `handler` for every engine event `name` until the returned function is called. */
export function onEvent(name: string, handler: (data: unknown) => void): () => void {
  let set = handlers.get(name);
  if (!set) handlers.set(name, (set = new Set()));
  set.add(handler);
  if (!stop) stop = transport.listen(dispatch);
  return () => {
    set!.delete(handler);
    if (set!.size === 0) handlers.delete(name);
    if (handlers.size === 0 && stop) {
      stop();
      stop = null;
    }
  };
}
