// The brand-icon file (more than 3,000 brands, [slug, title, hex colour, vector path]) loaded on first
// request; a failed load is tried again on the next one. Searching it is display work over an asset the
// face holds, so it lives here.
export type BrandIcon = [slug: string, title: string, hex: string, path: string];

export const LOAD_FAILED = "Não foi possível carregar os logos.";

let loading: Promise<BrandIcon[]> | null = null;

export function loadBrandIcons(url = "assets/brand-icons.json"): Promise<BrandIcon[]> {
  loading ??= fetch(url)
    .then((r) => {
      if (!r.ok) throw new Error(LOAD_FAILED);
      return r.json() as Promise<BrandIcon[]>;
    })
    .then((list) => {
      if (!Array.isArray(list)) throw new Error(LOAD_FAILED);
      return list;
    })
    .catch(() => {
      loading = null;
      throw new Error(LOAD_FAILED);
    });
  return loading;
}

/** Lower case without accents, as the engine folds names. */
export function fold(text: string): string {
  return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
}

/** Entries whose folded title contains the folded, trimmed query, or whose slug contains it without
 *  spaces; nothing for a query under 2 characters; at most `limit`. */
export function searchBrandIcons(list: BrandIcon[], query: string, limit = 48): BrandIcon[] {
  const q = fold(query.trim());
  if (q.length < 2) return [];
  const compact = q.replace(/\s+/g, "");
  const out: BrandIcon[] = [];
  for (const icon of list) {
    if (fold(icon[1]).includes(q) || icon[0].includes(compact)) out.push(icon);
    if (out.length >= limit) break;
  }
  return out;
}

/** The custom service a picked logo becomes: key "si:{slug}", its title, colour and path. */
export function serviceOfIcon(icon: BrandIcon): { key: string; name: string; color: string; path: string } {
  return { key: "si:" + icon[0], name: icon[1], color: "#" + icon[2], path: icon[3] };
}
