// Where a select's list box goes: as wide as its button but at least 200 px and at most the viewport less
// 16, kept 8 px inside the viewport's edges; 4 px below the button when the room below (less 12 px) fits
// the list (at most 320 px tall) or is at least the room above, else 4 px above it; never taller than the
// room chosen or 320 px.
export const LIST_MAX_PX = 320;
const MIN_WIDTH = 200;
const EDGE = 8;
const GAP = 4;
const MARGIN = 12;

export interface Rect {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export interface Placement {
  left: number;
  width: number;
  /** Set when the list opens below the button. */
  top?: number;
  /** Set when it opens above: distance from the viewport's bottom edge. */
  bottom?: number;
  maxHeight: number;
}

/** `natural`: the list's full height; `vw`/`vh`: the viewport's size. */
export function placeList(button: Rect, natural: number, vw: number, vh: number): Placement {
  const width = Math.min(Math.max(button.width, MIN_WIDTH), vw - 2 * EDGE);
  const left = Math.min(Math.max(button.left, EDGE), vw - EDGE - width);
  const below = vh - button.bottom - MARGIN;
  const above = button.top - MARGIN;
  const wanted = Math.min(natural, LIST_MAX_PX);
  if (below >= wanted || below >= above) return { left, width, top: button.bottom + GAP, maxHeight: Math.max(0, Math.min(below, LIST_MAX_PX)) };
  return { left, width, bottom: vh - button.top + GAP, maxHeight: Math.max(0, Math.min(above, LIST_MAX_PX)) };
}
