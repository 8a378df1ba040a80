// Applying the colour theme to the root element, and remembering it in local storage so that the
// pre-paint script of the next start paints the same colours before the data is loaded.
import { generatePalette, THEME_VARIABLES } from "./generated";
import { PALETTE_KEYS } from "./palettes";

export const STORAGE_PALETTE = "lorva:tema";
export const STORAGE_MODE = "lorva:modo";
export const STORAGE_COLOUR = "lorva:cor";

export type ThemeSetting = "light" | "dark" | "system";

function remember(write: (storage: Storage) => void): void {
  try {
    write(window.localStorage);
  } catch {
    // Storage unavailable: the next start uses the default palette and the system mode.
  }
}

/**
 * Sets class "dark", data-tema and data-modo on `root`; with a user colour sets all 29 variables of the
 * generated palette for the mode (removes them otherwise); stores the three "lorva:" keys.
 */
export function applyTheme(
  root: HTMLElement,
  theme: string | undefined,
  palette: string | undefined,
  systemPrefersDark: boolean,
  customColor?: string | null,
): void {
  const dark = theme === "dark" || (theme !== "light" && theme !== "dark" && systemPrefersDark);
  const key = palette && PALETTE_KEYS.includes(palette) ? palette : "marinho";
  root.classList.toggle("dark", dark);
  root.setAttribute("data-tema", key);
  root.setAttribute("data-modo", dark ? "escuro" : "claro");

  const light = customColor ? generatePalette(customColor, false) : null;
  const darkSet = customColor ? generatePalette(customColor, true) : null;
  const current = dark ? darkSet : light;
  for (const name of THEME_VARIABLES) {
    if (current) root.style.setProperty(`--${name}`, current[name]);
    else root.style.removeProperty(`--${name}`);
  }
  remember((s) => {
    s.setItem(STORAGE_PALETTE, key);
    s.setItem(STORAGE_MODE, dark ? "escuro" : "claro");
    if (light && darkSet) s.setItem(STORAGE_COLOUR, JSON.stringify({ claro: light, escuro: darkSet }));
    else s.removeItem(STORAGE_COLOUR);
  });
}

/** Whether the system asks for a dark scheme now. */
export const systemPrefersDark = (): boolean => window.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false;
/** Whether the system asks for reduced motion. */
export const systemReducesMotion = (): boolean => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
