// Where the face runs, as the engine reports it ("desktop" in the desktop program, "browser" behind
// `lorva serve`), narrowed by the user agent the way the desktop and mobile hosts are told apart.
import { call } from "./bridge";

export type HostKind = "desktop" | "mobile" | "browser";

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  host: string;
}

/** The kind of host for an engine-reported host name and a user agent. */
export function hostKind(reported: string, userAgent: string): HostKind {
  if (reported !== "desktop") return "browser";
  if (/Android|iPhone|iPad/i.test(userAgent)) return "mobile";
  if (/Windows|Macintosh|Linux x86/i.test(userAgent) && !/Android/.test(userAgent)) return "desktop";
  return "browser";
}

let info: Promise<AppInfo> | null = null;

/** The engine's answer to `appInfo`, asked once. Rejects when the engine cannot be reached. */
export function appInfo(): Promise<AppInfo> {
  if (!info) {
    info = call<AppInfo>("appInfo").catch((e) => {
      info = null;
      throw e;
    });
  }
  return info;
}

/** The current host kind; "browser" when the engine cannot say. */
export async function currentHost(): Promise<HostKind> {
  try {
    return hostKind((await appInfo()).host, navigator.userAgent);
  } catch {
    return "browser";
  }
}
