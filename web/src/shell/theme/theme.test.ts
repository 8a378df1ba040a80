// The theme's colour maths: the generated palette and the custom-colour check.
import { test } from "node:test";
import assert from "node:assert/strict";
import { contrast, hsl } from "./colour";
import { customColorCheck, generatePalette, THEME_VARIABLES } from "./generated";
import { paletteName, paletteVariables } from "./palettes";

test("hsl conversion clamps and rounds", () => {
  const rows: [number, number, number, string][] = [
    [0, 100, 50, "#FF0000"],
    [120, 100, 25, "#008000"],
    [240, 100, 50, "#0000FF"],
    [0, 0, 100, "#FFFFFF"],
    [60, 150, -10, "#000000"],
    [210, 50, 50, "#4080BF"],
  ];
  for (const [h, s, l, hex] of rows) assert.equal(hsl(h, s, l), hex, `hsl(${h}, ${s}, ${l})`);
});

test("contrast follows WCAG 2", () => {
  assert.equal(contrast("#000000", "#FFFFFF"), 21);
  assert.equal(contrast("#777777", "#777777"), 1);
  assert.ok(Math.abs(contrast("#1e4fd8", "#FFFFFF") - 6.635) < 0.001);
});

test("custom colour check: readable colours pass, yellow gets the darker shade the palette uses", () => {
  const rows: [string, boolean, string | undefined][] = [
    ["#1e4fd8", true, undefined],
    ["#000000", true, undefined],
    ["#FFFF00", false, "#787800"],
    ["#00FF00", false, "#008700"],
    ["#FF8800", false, "#B35F00"],
  ];
  for (const [colour, ok, suggestion] of rows) {
    const check = customColorCheck(colour);
    assert.equal(check.ok, ok, colour);
    if (!check.ok) {
      assert.equal(check.suggestion, suggestion, colour);
      assert.ok(check.suggestionRatio >= 4.6, colour);
      assert.equal(generatePalette(colour, false)!.primary, suggestion, `${colour} primary`);
      assert.equal(generatePalette(colour, true)!.primary, suggestion, `${colour} dark primary`);
    }
  }
});

test("generated palettes are complete and readable", () => {
  for (const colour of ["#FFFF00", "#1e4fd8", "#6f4a2e", "#808080"]) {
    for (const dark of [false, true]) {
      const v = generatePalette(colour, dark)!;
      assert.deepEqual(Object.keys(v).sort(), [...THEME_VARIABLES].sort(), `${colour} ${dark}`);
      for (const name of THEME_VARIABLES) assert.match(v[name], /^#[0-9A-F]{6}$/, `${colour} ${dark} ${name}`);
      const base = dark ? [v.bg, v.surface, v.neutral] : [v.bg, v.neutral, "#FFFFFF"];
      for (const b of base) assert.ok(contrast(v.text, b) >= 12, `${colour} ${dark} text`);
      assert.ok(contrast(v.top, "#FFFFFF") >= 7, `${colour} ${dark} top`);
    }
  }
  assert.equal(generatePalette("azul", false), null);
});

test("built-in palettes keep their telling colours and names", () => {
  assert.equal(paletteVariables("grafite", true)["primary-text"], "#e3be5c");
  assert.equal(paletteVariables("cafe", false).surface, "#fff");
  assert.deepEqual(paletteName("grafite"), { id: "grafite", name: "Grafite e ouro", short: "Grafite" });
  assert.deepEqual(paletteName("verde"), { id: "marinho", name: "Marinho", short: "Marinho" });
});
