// Modal layers render into their own element under body, so making the rest of the page inert never
// touches them.
import { createPortal } from "preact/compat";
import type { ComponentChildren } from "preact";

export function Layer({ children }: { children: ComponentChildren }) {
  let host = document.getElementById("layers");
  if (!host) {
    host = document.createElement("div");
    host.id = "layers";
    document.body.appendChild(host);
  }
  return createPortal(<>{children}</>, host);
}
