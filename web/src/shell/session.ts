// What the root knows and the pieces below it read: the host, the lock, the document.
import { createContext } from "preact";
import type { HostKind } from "../bridge/host";

export interface Session {
  host: HostKind;
  locked: boolean;
  document: Record<string, unknown> | null;
}

export const SessionContext = createContext<Session>({ host: "browser", locked: false, document: null });
