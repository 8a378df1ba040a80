// The two legal documents, their versions and the legal version text the acceptance is checked against.
import termsText from "./termos.md";
import privacyText from "./privacidade.md";

export interface LegalDocument {
  title: string;
  version: string;
  /** Lines shown apart from the body: "Versão: 1.0", "Vigente desde: …". */
  metaLines: string[];
  /** The Markdown body without the first heading and the meta lines. */
  body: string;
}

const META = /^(Versão|Vigente desde|Última atualização):/;

/** Reads a built-in Markdown document; the version is "0" when its "Versão:" line is missing. */
export function readLegal(source: string, fallbackTitle: string): LegalDocument {
  const lines = source.replace(/\r\n?/g, "\n").split("\n");
  let title = fallbackTitle;
  const headingAt = lines.findIndex((l) => /^#\s+/.test(l));
  if (headingAt >= 0) {
    title = lines[headingAt].replace(/^#\s+/, "").trim();
    lines.splice(headingAt, 1);
  }
  const metaLines = lines.filter((l) => META.test(l.trim())).map((l) => l.trim());
  const version = /^Versão:\s*(.+)$/m.exec(metaLines.join("\n"))?.[1].trim() || "0";
  const body = lines.filter((l) => !META.test(l.trim())).join("\n").trim();
  return { title, version, metaLines, body };
}

export const TERMS = readLegal(termsText, "Termos de Uso");
export const PRIVACY = readLegal(privacyText, "Política de Privacidade");

/** "termos 1.0 · privacidade 1.0" for given documents. */
export function legalVersionOf(terms: LegalDocument, privacy: LegalDocument): string {
  return `termos ${terms.version} · privacidade ${privacy.version}`;
}

/** The legal version text of the built-in documents. */
export const legalVersion = legalVersionOf(TERMS, PRIVACY);
