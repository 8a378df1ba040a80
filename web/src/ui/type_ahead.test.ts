import { test } from "node:test";
import assert from "node:assert/strict";
import { typeAhead, type TypeAhead } from "./type_ahead";

const LABELS = ["Abacate", "Açaí", "Amora", "Banana", "Cereja", "Caju", "Damasco"];
const ENABLED = [true, true, true, true, false, true, true]; // Cereja cannot be chosen

test("type-ahead: prefixes within 500 ms, cycling on one letter, accents folded, disabled skipped", () => {
  // Keys as [key, time in ms], the starting option, and the label reached after each key.
  const rows: [string, [string, number][], number, string[]][] = [
    ["a fresh letter moves to the next option that starts with it", [["b", 0]], 0, ["Banana"]],
    ["a prefix typed quickly keeps narrowing, from the current option on", [["a", 0], ["m", 100]], -1, ["Abacate", "Amora"]],
    ["accents do not matter", [["a", 0], ["c", 100], ["a", 200]], -1, ["Abacate", "Açaí", "Açaí"]],
    ["the same letter again cycles", [["a", 0], ["a", 100], ["a", 200], ["a", 300]], -1, ["Abacate", "Açaí", "Amora", "Abacate"]],
    ["a pause longer than 500 ms starts a new prefix", [["a", 0], ["d", 501]], -1, ["Abacate", "Damasco"]],
    ["a disabled option is skipped", [["c", 0]], 0, ["Caju"]],
    ["no match keeps the place", [["x", 0]], 2, ["Amora"]],
    ["upper case is folded too", [["D", 0]], 0, ["Damasco"]],
  ];
  for (const [name, keys, start, expected] of rows) {
    let state: TypeAhead | null = null;
    let current = start;
    const reached: string[] = [];
    for (const [key, time] of keys) {
      const r = typeAhead(state, key, time, LABELS, ENABLED, current);
      state = r.state;
      if (r.index >= 0) current = r.index;
      reached.push(LABELS[current]);
    }
    assert.deepEqual(reached, expected, name);
  }
});
