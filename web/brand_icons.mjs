// The brand-icon file the service picker searches: every Simple Icons entry under CC0 (entries with a
// licence of their own are left out) as [slug, title, hex colour, vector path], written at build time.
import { writeFileSync } from "node:fs";

export async function writeBrandIcons(file) {
  const icons = await import("simple-icons");
  const rows = Object.values(icons)
    .filter((i) => i && typeof i === "object" && i.slug && i.path && !i.license)
    .map((i) => [i.slug, i.title, i.hex, i.path])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  writeFileSync(file, JSON.stringify(rows));
  return rows.length;
}
