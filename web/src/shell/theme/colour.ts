// Colour maths of the theme: HSL to hex, WCAG 2 luminance and contrast, and the lightness search that
// finds a readable shade. Pure functions; hex texts are "#RRGGBB" (upper case) or "#RGB".

export type Rgb = [number, number, number];

export function parseHex(hex: string): Rgb | null {
  const m = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return null;
  const h = m[1].length === 3 ? [...m[1]].map((c) => c + c).join("") : m[1];
  return [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as Rgb;
}

const toHex = (rgb: Rgb) => "#" + rgb.map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase();
const clamp = (x: number, lo: number, hi: number) => Math.min(Math.max(x, lo), hi);

/** hsl(h, s, l) as "#RRGGBB"; s and l are clamped to 0–100 and channels rounded. */
export function hsl(h: number, s: number, l: number): string {
  const sat = clamp(s, 0, 100) / 100;
  const light = clamp(l, 0, 100) / 100;
  const hue = (((h % 360) + 360) % 360) / 360;
  // The CSS Color 4 formula: the same channels a browser computes for hsl().
  const a = sat * Math.min(light, 1 - light);
  const channel = (n: number) => {
    const k = (n + hue * 12) % 12;
    return light - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
  };
  return toHex([channel(0), channel(8), channel(4)].map((c) => Math.round(c * 255)) as Rgb);
}

/** [h 0–360, s 0–100, l 0–100] of a colour. */
export function toHsl(rgb: Rgb): [number, number, number] {
  const [r, g, b] = rgb.map((c) => c / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l * 100];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return [h * 60, s * 100, l * 100];
}

/** WCAG 2 relative luminance of a hex colour (0 for an unreadable text). */
export function luminance(hex: string): number {
  const rgb = parseHex(hex);
  if (!rgb) return 0;
  const [r, g, b] = rgb.map((c) => {
    const x = c / 255;
    return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** WCAG 2 contrast ratio, 1 to 21. */
export function contrast(a: string, b: string): number {
  const la = luminance(a);
  const lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/**
 * The first hsl(h, s, L) readable against every colour of `against` (contrast ≥ minRatio), L running from
 * startL in steps of 0.5: darker when those colours are light on average (mean luminance above 0.18),
 * else lighter. #000000 or #FFFFFF when no lightness qualifies.
 */
export function search(h: number, s: number, startL: number, against: string[], minRatio: number): string {
  const mean = against.reduce((sum, c) => sum + luminance(c), 0) / against.length;
  const step = mean > 0.18 ? -0.5 : 0.5;
  for (let l = startL; l >= 0 && l <= 100; l += step) {
    const candidate = hsl(h, s, l);
    if (against.every((c) => contrast(candidate, c) >= minRatio)) return candidate;
  }
  return step < 0 ? "#000000" : "#FFFFFF";
}
