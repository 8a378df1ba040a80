// How the face reaches the engine. In a browser served by `lorva serve` this is HTTP on the same origin
// (the session cookie travels by itself); the desktop program installs its own transport before the
// root starts, and nothing above this module notices the difference.

export type EventHandler = (name: string, data: unknown) => void;

export interface Transport {
  /** Runs one engine operation; rejects with an EngineError carrying the final Portuguese message. */
  call(op: string, args: Record<string, unknown>): Promise<unknown>;
  /** Delivers every engine event to `handler` until the returned function is called. */
  listen(handler: EventHandler): () => void;
}

/** A failed operation: `message` is what the person reads; `field` names the argument at fault. */
export class EngineError extends Error {
  constructor(message: string, readonly field?: string, readonly status?: number) {
    super(message);
    this.name = "EngineError";
  }
}

// The events the engine announces; a stream only delivers the names it was told to listen to.
export const ENGINE_EVENTS = ["changed", "today", "toast", "save-error", "went-to-tray", "open-route", "progress", "sync", "openfinance", "lock"];

const UNREACHABLE = "Não foi possível falar com o Lorva. Verifique se ele ainda está aberto.";

export const httpTransport: Transport = {
  async call(op, args) {
    let response: Response;
    try {
      response = await fetch(`api/call/${encodeURIComponent(op)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
        credentials: "same-origin",
      });
    } catch {
      throw new EngineError(UNREACHABLE);
    }
    let body: unknown = null;
    try {
      body = await response.json();
    } catch {
      throw new EngineError(UNREACHABLE, undefined, response.status);
    }
    if (!response.ok) {
      const e = (body ?? {}) as { error?: unknown; field?: unknown };
      throw new EngineError(
        typeof e.error === "string" ? e.error : UNREACHABLE,
        typeof e.field === "string" ? e.field : undefined,
        response.status,
      );
    }
    return body;
  },
  listen(handler) {
    // EventSource reconnects by itself after a drop.
    const source = new EventSource("api/events", { withCredentials: true });
    const listeners = ENGINE_EVENTS.map((name) => {
      const listener = (e: MessageEvent) => {
        let data: unknown = null;
        try {
          data = e.data ? JSON.parse(e.data) : null;
        } catch {
          data = e.data;
        }
        handler(name, data);
      };
      source.addEventListener(name, listener as EventListener);
      return listener;
    });
    return () => {
      ENGINE_EVENTS.forEach((name, i) => source.removeEventListener(name, listeners[i] as EventListener));
      source.close();
    };
  },
};
