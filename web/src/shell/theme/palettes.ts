// The five built-in palettes. Their telling colours are fixed here; the style sheet's other variables are
// derived from the primary at build time by the same generator a user colour goes through (build.mjs).
import { generatePalette, type ThemeVars } from "./generated";

export const PALETTES = [
  { id: "marinho", short: "Marinho", name: "Marinho", light: { primary: "#1e4fd8", "primary-text": "#1e4fd8", top: "#0b1b3f", bg: "#f3f5fa" }, dark: { primary: "#2f62e8", "primary-text": "#8fb0ff", top: "#0f1e47", bg: "#0a0f1c" } },
  { id: "petroleo", short: "Petróleo", name: "Petróleo", light: { primary: "#0e716a", "primary-text": "#0e716a", top: "#0a2b2e", bg: "#f1f6f6" }, dark: { primary: "#0f7a72", "primary-text": "#5fd1c6", top: "#0c3134", bg: "#081314" } },
  { id: "grafite", short: "Grafite", name: "Grafite e ouro", light: { primary: "#7a5a0a", "primary-text": "#7a5a0a", top: "#16181d", bg: "#f4f4f2" }, dark: { primary: "#8c6a12", "primary-text": "#e3be5c", top: "#1d1f24", bg: "#0c0d0f" } },
  { id: "roxo", short: "Roxo", name: "Roxo", light: { primary: "#5b3fa6", "primary-text": "#5b3fa6", top: "#1e1233", bg: "#f5f3fa" }, dark: { primary: "#7050cc", "primary-text": "#b9a3ff", top: "#22163a", bg: "#0e0a16" } },
  { id: "cafe", short: "Café", name: "Café", light: { primary: "#6f4a2e", "primary-text": "#6f4a2e", top: "#261a12", bg: "#f6f2ee" }, dark: { primary: "#8a5c38", "primary-text": "#e0b48a", top: "#2a1d14", bg: "#110c09" } },
] as const;

export type PaletteKey = (typeof PALETTES)[number]["id"];
export const PALETTE_KEYS: readonly string[] = PALETTES.map((p) => p.id);

/** {id, name, short} of a palette; an unknown key is "marinho". */
export function paletteName(key: string): { id: string; name: string; short: string } {
  const p = PALETTES.find((x) => x.id === key) ?? PALETTES[0];
  return { id: p.id, name: p.name, short: p.short };
}

/** All 29 variables of a built-in palette in one mode. */
export function paletteVariables(key: string, dark: boolean): ThemeVars {
  const p = PALETTES.find((x) => x.id === key) ?? PALETTES[0];
  const fixed: ThemeVars = { ...(dark ? p.dark : p.light) };
  const derived = generatePalette(fixed.primary, dark)!;
  const vars: ThemeVars = { ...derived, ...fixed, "on-strong": "#fff", "logo-bg": "#fff" };
  if (!dark) vars.surface = "#fff";
  return vars;
}
