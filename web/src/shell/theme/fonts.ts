// The four typefaces. Geist ships with the main style sheet; the others are fetched when chosen.
export const FONTS = [
  { id: "geist", label: "Geist", note: "padrão", family: "'Geist Variable'" },
  { id: "inter", label: "Inter", note: "mais larga", family: "'Inter Variable'" },
  { id: "serif", label: "Source Serif", note: "serifada", family: "'Source Serif 4 Variable'" },
  { id: "nunito", label: "Nunito", note: "arredondada", family: "'Nunito Variable'" },
] as const;

const FALLBACK = "ui-sans-serif, system-ui, -apple-system, 'Segoe UI', sans-serif";

// Each optional typeface is its own style sheet (built to assets/fonts/<key>.css), linked on first use.
const loaded = new Map<string, Promise<void>>();
function loadStyleSheet(key: string): Promise<void> {
  let done = loaded.get(key);
  if (!done) {
    done = new Promise<void>((resolve, reject) => {
      const link = document.createElement("link");
      link.rel = "stylesheet";
      link.href = `assets/fonts/${key}.css`;
      link.onload = () => resolve();
      link.onerror = () => {
        loaded.delete(key);
        link.remove();
        reject(new Error("folha de estilo não carregada"));
      };
      document.head.appendChild(link);
    });
    loaded.set(key, done);
  }
  return done;
}

/**
 * Switches the interface typeface. A non-default one is loaded first (its style sheet, then 16px of
 * the family); a failure to load only leaves the fallback fonts in use. Resolves when applied.
 */
export async function applyFont(root: HTMLElement, key: string): Promise<void> {
  const font = FONTS.find((f) => f.id === key);
  if (!font || font.id === "geist") {
    root.style.removeProperty("--font-sans");
    return;
  }
  try {
    await loadStyleSheet(font.id);
    await document.fonts.load(`16px ${font.family}`);
  } catch {
    // The family still names a fallback chain; nothing else to do.
  }
  root.style.setProperty("--font-sans", `${font.family}, ${FALLBACK}`);
}

/** data-motion="off" when animations are switched off in the settings. */
export function applyMotion(root: HTMLElement, animations: boolean | undefined): void {
  if (animations === false) root.setAttribute("data-motion", "off");
  else root.removeAttribute("data-motion");
}
