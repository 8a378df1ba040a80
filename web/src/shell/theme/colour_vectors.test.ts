// The theme's check of a person's own colour against the cases the engine is tested with: both must
// agree on what is readable and on the darker shade offered instead.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { customColorCheck } from "./generated";

const vectorsDir = process.env.LORVA_VECTORS ?? join(process.cwd(), "..", "tests", "vectors");

interface Case {
  args: { colour: string };
  expected: { readable: boolean; suggestion: string };
}

test("own colour: the face's check agrees with the shared cases", () => {
  const cases: Case[] = JSON.parse(readFileSync(join(vectorsDir, "colours.json"), "utf8")).cases;
  for (const c of cases) {
    const check = customColorCheck(c.args.colour);
    assert.equal(check.ok, c.expected.readable, c.args.colour);
    assert.equal(check.ok ? c.args.colour.toUpperCase() : check.suggestion, c.expected.suggestion, c.args.colour);
  }
});
