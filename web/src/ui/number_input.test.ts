import { test } from "node:test";
import assert from "node:assert/strict";
import { cleanNumberText, readNumberText } from "./number_input";

test("number input: what typing keeps and the number it stands for", () => {
  // [typed, decimals allowed, negatives allowed, kept text, number (NaN: nothing reported)]
  const rows: [string, boolean, boolean, string, number][] = [
    ["12", false, false, "12", 12],
    ["1a2", false, false, "12", 12],
    ["1,5", false, false, "15", 15], // a whole step takes digits only
    ["1,5", true, false, "1,5", 1.5],
    ["1.5", true, false, "1,5", 1.5], // the keypad's dot becomes the decimal comma
    ["1,5,2", true, false, "1,52", 1.52],
    ["-3", false, true, "-3", -3],
    ["-3", false, false, "3", 3],
    ["-", false, true, "-", NaN], // kept as typed until it is a number
    [",", true, false, ",", NaN],
    ["", false, false, "", NaN],
  ];
  for (const [typed, decimals, negative, kept, n] of rows) {
    const text = cleanNumberText(typed, decimals, negative);
    assert.equal(text, kept, typed);
    assert.equal(readNumberText(text), n, typed);
  }
});
