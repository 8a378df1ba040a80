// The whole palette (the 29 theme variables) computed from a user colour, for light and for dark.
import { contrast, hsl, parseHex, search, toHsl } from "./colour";

export type ThemeVars = Record<string, string>;

export const THEME_VARIABLES = [
  "bg", "surface", "line", "sep", "line-strong", "neutral", "text", "text-2", "muted", "faint",
  "primary", "primary-text", "primary-soft", "on-strong", "top", "top-block", "top-text2", "top-label",
  "alert", "alert-soft", "alert-strong", "alert-on-top", "alert-line", "c2", "c3", "c4", "c5", "c6", "logo-bg",
] as const;

const WHITE = "#FFFFFF";

/** The colour itself when it reads on white (contrast ≥ 4.5), else the darker shade the search finds. */
export function readablePrimary(colour: string): string {
  const rgb = parseHex(colour)!;
  const hex = "#" + rgb.map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase();
  if (contrast(hex, WHITE) >= 4.5) return hex;
  const [h, s, l] = toHsl(rgb);
  return search(h, s, l, [WHITE], 4.6);
}

/** The light and dark variable sets generated from `colour` ("#RRGGBB"); null for a text that is no colour. */
export function generatePalette(colour: string, dark: boolean): ThemeVars | null {
  if (!parseHex(colour)) return null;
  const primary = readablePrimary(colour);
  const [h, S, Lp] = toHsl(parseHex(primary)!);
  const cap = (x: number) => Math.min(S, x);
  const v: ThemeVars = {};
  if (!dark) {
    v.bg = hsl(h, cap(30), 97);
    v.surface = WHITE;
    v.line = hsl(h, cap(25), 90);
    v.sep = hsl(h, cap(25), 94);
    v["line-strong"] = hsl(h, cap(20), 82);
    v.neutral = hsl(h, cap(35), 95);
    const base = [v.bg, v.neutral, WHITE];
    v.text = search(h, cap(40), 8, base, 12);
    v["text-2"] = search(h, cap(30), 22, base, 7);
    v.muted = search(h, cap(14), 40, base, 4.6);
    v.faint = search(h, cap(10), 52, [WHITE], 3);
    v.primary = primary;
    v["primary-soft"] = hsl(h, cap(70), 94);
    v["primary-text"] = search(h, S, Lp, [v.bg, v.neutral, v["primary-soft"], WHITE], 4.6);
    v["on-strong"] = WHITE;
    v.top = search(h, cap(65), 16, [WHITE], 7);
    v["top-block"] = search(h, cap(55), 24, [WHITE], 4.5);
    v["top-text2"] = search(h, cap(45), 84, [v.top, v["top-block"]], 4.5);
    v["top-label"] = search(h, cap(35), 72, [v.top, v["top-block"]], 4.5);
    v.c2 = hsl(h, S, 42);
    v.c3 = hsl(h, S, 52);
    v.c4 = hsl(h, 0.6 * S, 62);
    v.c5 = v.muted;
    v.c6 = v.faint;
    v["logo-bg"] = WHITE;
    Object.assign(v, { alert: "#B54708", "alert-soft": "#FFF1E6", "alert-strong": "#6E2A00", "alert-on-top": "#FF8A3D", "alert-line": "#F6C4A3" });
  } else {
    v.bg = hsl(h, cap(35), 6);
    v.surface = hsl(h, cap(30), 10);
    v.neutral = hsl(h, cap(30), 13);
    v["primary-soft"] = hsl(h, cap(40), 18);
    v.line = hsl(h, cap(30), 20);
    v.sep = hsl(h, cap(28), 17);
    v["line-strong"] = hsl(h, cap(25), 27);
    const B = [v.bg, v.surface, v.neutral];
    v.text = search(h, cap(30), 94, B, 12);
    v["text-2"] = search(h, cap(25), 84, B, 7);
    v.muted = search(h, cap(15), 66, B, 4.6);
    v.faint = search(h, cap(12), 52, [v.surface], 3);
    v.primary = primary;
    v["primary-text"] = search(h, cap(70), 76, [...B, v["primary-soft"]], 4.6);
    v["on-strong"] = WHITE;
    v.top = search(h, cap(60), 14, [WHITE], 7);
    v["top-block"] = search(h, cap(50), 21, [WHITE], 4.5);
    v["top-text2"] = search(h, cap(40), 86, [v.top, v["top-block"]], 4.5);
    v["top-label"] = search(h, cap(35), 74, [v.top, v["top-block"]], 4.5);
    v.c2 = hsl(h, S, 58);
    v.c3 = hsl(h, S, 66);
    v.c4 = hsl(h, S, 74);
    v.c5 = hsl(h, S, 84);
    v.c6 = v.faint;
    v["logo-bg"] = WHITE;
    Object.assign(v, { alert: "#FDBA74", "alert-soft": "#3A2414", "alert-strong": "#FED7AA", "alert-on-top": "#FF9A55", "alert-line": "#6B3A18" });
  }
  return v;
}

export type ColourCheck = { ok: true; ratio: number } | { ok: false; ratio: number; suggestion: string; suggestionRatio: number };

/** Whether a user colour reads on white (≥ 4.5); when not, the shade the palette would use instead. */
export function customColorCheck(hex: string): ColourCheck {
  const rgb = parseHex(hex);
  if (!rgb) return { ok: false, ratio: 1, suggestion: "#1E4FD8", suggestionRatio: contrast("#1E4FD8", WHITE) };
  const ratio = contrast(hex, WHITE);
  if (ratio >= 4.5) return { ok: true, ratio };
  const suggestion = readablePrimary(hex);
  return { ok: false, ratio, suggestion, suggestionRatio: contrast(suggestion, WHITE) };
}
