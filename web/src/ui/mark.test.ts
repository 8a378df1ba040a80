import { test } from "node:test";
import assert from "node:assert/strict";
import { readableOn } from "./mark";

test("a bank badge's text keeps the catalogue's colour only where it reads well", () => {
  const rows: [string | undefined, string | undefined, string | undefined][] = [
    ["#820AD1", "#ffffff", "#ffffff"], // white reads on a dark purple
    ["#21C25E", "#ffffff", "#000000"], // not on a light green: black reads better
    ["#FFEC00", undefined, "#000000"],
    ["#0B1B3F", "#000000", "#ffffff"],
    [undefined, "#ffffff", "#ffffff"], // no badge colour: nothing to weigh against
  ];
  for (const [background, preferred, expected] of rows) assert.equal(readableOn(background, preferred), expected, String(background));
});
