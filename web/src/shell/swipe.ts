// Swipes between the tab pages on a phone: one finger, not within 28 px of the screen's edges, not on a
// field or inside something that scrolls sideways; a drag after 12 px when mostly horizontal; release
// navigates at 70 px (twice the vertical move) after a drag or a touch of at most 700 ms.
export const EDGE_PX = 28;
export const DRAG_PX = 12;
export const GO_PX = 70;
export const QUICK_MS = 700;

export interface SwipeHandlers {
  /** -1: the previous tab, 1: the next; whether there is one. */
  has: (dir: -1 | 1) => boolean;
  go: (dir: -1 | 1) => void;
  follow: (dx: number) => void;
  settle: () => void;
}

function blocked(target: Element | null): boolean {
  for (let el = target; el && el !== document.body; el = el.parentElement) {
    if (el.matches("input, textarea, select, [contenteditable=true], [data-no-swipe]")) return true;
    const style = getComputedStyle(el);
    if ((style.overflowX === "auto" || style.overflowX === "scroll") && el.scrollWidth > el.clientWidth) return true;
  }
  return false;
}

export function attachSwipe(area: HTMLElement, h: SwipeHandlers): () => void {
  let start: { x: number; y: number; t: number; dragging: boolean } | null = null;
  const down = (e: TouchEvent) => {
    if (e.touches.length !== 1) return void (start = null);
    const t = e.touches[0];
    if (t.clientX < EDGE_PX || t.clientX > window.innerWidth - EDGE_PX || blocked(e.target as Element)) return void (start = null);
    start = { x: t.clientX, y: t.clientY, t: performance.now(), dragging: false };
  };
  const move = (e: TouchEvent) => {
    if (!start) return;
    const dx = e.touches[0].clientX - start.x;
    const dy = e.touches[0].clientY - start.y;
    if (!start.dragging && Math.abs(dx) > DRAG_PX) {
      if (Math.abs(dx) < 1.5 * Math.abs(dy)) return void (start = null);
      start.dragging = true;
    }
    if (start.dragging) h.follow(h.has(dx < 0 ? 1 : -1) ? dx : dx / 4);
  };
  const up = (e: TouchEvent) => {
    if (!start) return;
    const t = e.changedTouches[0];
    const dx = t.clientX - start.x;
    const dy = t.clientY - start.y;
    const dir: -1 | 1 = dx < 0 ? 1 : -1;
    const quick = performance.now() - start.t <= QUICK_MS;
    const went = h.has(dir) && Math.abs(dx) >= GO_PX && Math.abs(dx) >= 2 * Math.abs(dy) && (start.dragging || quick);
    start = null;
    if (went) h.go(dir);
    else h.settle();
  };
  area.addEventListener("touchstart", down, { passive: true });
  area.addEventListener("touchmove", move, { passive: true });
  area.addEventListener("touchend", up);
  area.addEventListener("touchcancel", () => ((start = null), h.settle()));
  return () => {
    area.removeEventListener("touchstart", down);
    area.removeEventListener("touchmove", move);
    area.removeEventListener("touchend", up);
  };
}
