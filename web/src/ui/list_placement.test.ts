import { test } from "node:test";
import assert from "node:assert/strict";
import { placeList, type Placement } from "./list_placement";

test("a select's list: width, edges, and below or above the button", () => {
  const VW = 1000;
  // [case, button top, left, width, list height, viewport height, expected]; buttons are 40 px tall.
  const rows: [string, number, number, number, number, number, Placement][] = [
    ["room below: 4 px under the button, as wide as it", 100, 50, 300, 200, 800, { left: 50, width: 300, top: 144, maxHeight: 320 }],
    ["a narrow button still gets 200 px", 100, 50, 120, 200, 800, { left: 50, width: 200, top: 144, maxHeight: 320 }],
    ["kept 8 px inside the right edge", 100, 900, 120, 200, 800, { left: 792, width: 200, top: 144, maxHeight: 320 }],
    ["kept 8 px inside the left edge", 100, 2, 120, 200, 800, { left: 8, width: 200, top: 144, maxHeight: 320 }],
    ["the list does not fit below and there is more room above: above", 700, 50, 300, 300, 800, { left: 50, width: 300, bottom: 104, maxHeight: 320 }],
    ["a short list that fits below stays below, with more room above", 600, 50, 300, 100, 800, { left: 50, width: 300, top: 644, maxHeight: 148 }],
    ["fits neither side: the larger one, no taller than its room", 250, 50, 300, 400, 400, { left: 50, width: 300, bottom: 154, maxHeight: 238 }],
    ["fits neither side, equal room: below", 150, 50, 300, 400, 340, { left: 50, width: 300, top: 194, maxHeight: 138 }],
  ];
  for (const [name, top, left, width, natural, vh, expected] of rows)
    assert.deepEqual(placeList({ top, bottom: top + 40, left, width }, natural, VW, vh), expected, name);
});
