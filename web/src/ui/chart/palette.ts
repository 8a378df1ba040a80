// Chart colours from the theme: the series colours follow the palette and the light or dark mode, read
// from the root's custom properties when a chart is drawn (so a theme change redraws in the new colours).

/** The series colours in order: the palette's primary and chart steps, then fixed accents that read on both modes. */
const SERIES_VARS = ["--primary", "#7fa58a", "#b07a8f", "#c9a24d", "--alert", "--c3", "--good", "#5f8aa0", "--c2", "--c5"];

export interface ChartColours {
  series: string[];
  text: string;
  muted: string;
  grid: string;
  surface: string;
}

function read(style: CSSStyleDeclaration, name: string, fallback: string): string {
  if (!name.startsWith("--")) return name;
  const v = style.getPropertyValue(name).trim();
  return v || fallback;
}

/** The colours of the theme now on screen. */
export function chartColours(root: Element = document.documentElement): ChartColours {
  const style = getComputedStyle(root);
  return {
    series: SERIES_VARS.map((v) => read(style, v, "#1e4fd8")),
    text: read(style, "--text-2", "#333"),
    muted: read(style, "--muted", "#666"),
    grid: read(style, "--sep", "#e5e5e5"),
    surface: read(style, "--surface", "#fff"),
  };
}

/** The i-th series colour, repeating after the last. */
export function seriesColour(colours: ChartColours, i: number): string {
  return colours.series[((i % colours.series.length) + colours.series.length) % colours.series.length];
}

/** The colour with an alpha (0–1) for fills; hex ("#rgb", "#rrggbb") and rgb()/hsl() texts. */
export function withAlpha(colour: string, alpha: number): string {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(colour);
  if (hex) {
    const h = hex[1].length === 3 ? hex[1].replace(/./g, (c) => c + c) : hex[1];
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
    return `rgba(${r}, ${g}, ${b}, ${alpha})`;
  }
  const fn = /^(rgb|hsl)a?\(([^)]*)\)$/i.exec(colour);
  if (fn) {
    const parts = fn[2].split(/[\s,/]+/).filter(Boolean).slice(0, 3);
    return `${fn[1]}(${parts.join(" ")} / ${alpha})`;
  }
  return colour;
}
