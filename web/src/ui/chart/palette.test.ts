import { test } from "node:test";
import assert from "node:assert/strict";
import { seriesColour, withAlpha, type ChartColours } from "./palette";

test("fills take the series colour with an alpha, whatever way the theme wrote it", () => {
  const rows: [string, string][] = [
    ["#1e4fd8", "rgba(30, 79, 216, 0.35)"],
    ["#fff", "rgba(255, 255, 255, 0.35)"],
    ["hsl(220, 60%, 52%)", "hsl(220 60% 52% / 0.35)"],
    ["rgb(10 20 30)", "rgb(10 20 30 / 0.35)"],
    ["transparent", "transparent"], // not a colour it can weigh: kept as it is
  ];
  for (const [colour, expected] of rows) assert.equal(withAlpha(colour, 0.35), expected, colour);
});

test("series colours repeat in order after the last one", () => {
  const c: ChartColours = { series: ["a", "b", "c"], text: "", muted: "", grid: "", surface: "" };
  assert.deepEqual([0, 1, 2, 3, 7, -1].map((i) => seriesColour(c, i)), ["a", "b", "c", "a", "b", "c"]);
});
