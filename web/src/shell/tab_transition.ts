// Moving between the tab pages slides in the direction of the move. Where the browser has view
// transitions, the root carries data-tab-dir "next" or "prev" while one runs and the style sheet animates
// the page's snapshots; elsewhere the new page enters with a slide class. Nothing slides with motion off
// (settings or the system's reduced motion), nor between routes that are not both tabs (direction 0).
import { navigate } from "./router";

/** The longest the old page stays on screen waiting for the new one to show its data. */
const WAIT_MS = 400;

export function motionOff(): boolean {
  return document.documentElement.dataset.motion === "off" || matchMedia("(prefers-reduced-motion: reduce)").matches;
}

/** Resolves when the page of `route` is on screen with its data, or after WAIT_MS. */
function shown(route: string, area: HTMLElement): Promise<void> {
  const ready = () => area.querySelector(`section.page[data-route='${route}']:not([aria-busy])`) !== null;
  return new Promise((resolve) => {
    if (ready()) return resolve();
    const done = () => {
      observer.disconnect();
      clearTimeout(timer);
      resolve();
    };
    const observer = new MutationObserver(() => ready() && done());
    observer.observe(area, { subtree: true, childList: true, attributes: true, attributeFilter: ["aria-busy"] });
    const timer = setTimeout(done, WAIT_MS);
  });
}

let moves = 0;

/** Goes to the tab `route`; `dir` > 0 moves to a slot further right, < 0 further left. */
export function goTab(route: string, dir: number, page: HTMLElement | null): void {
  if (!dir || !page || motionOff()) return navigate(route);
  const marker = dir > 0 ? "next" : "prev";
  const root = document.documentElement;
  if (typeof document.startViewTransition === "function") {
    const move = ++moves;
    root.dataset.tabDir = marker;
    const transition = document.startViewTransition(() => {
      navigate(route);
      return shown(route, page);
    });
    void transition.finished.finally(() => move === moves && delete root.dataset.tabDir);
    return;
  }
  page.classList.remove("slide-in-next", "slide-in-prev");
  navigate(route);
  page.classList.add("slide-in-" + marker);
  page.addEventListener("animationend", () => page.classList.remove("slide-in-" + marker), { once: true });
}
