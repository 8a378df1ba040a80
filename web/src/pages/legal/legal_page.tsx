// A legal document as a page: title, version and validity lines apart, then the rendered body.
import { Markdown, parseMarkdown } from "./markdown";
import type { LegalDocument } from "./documents";

export function LegalPage({ doc, back, backLabel }: { doc: LegalDocument; back: string; backLabel: string }) {
  return (
    <section class="page legal">
      <a class="back-link" href={"#" + back}>
        ← {backLabel}
      </a>
      <h1 class="page-title">{doc.title}</h1>
      <p class="legal-meta">
        {doc.metaLines.map((l) => (
          <span key={l}>{l}</span>
        ))}
      </p>
      <div class="card">
        <Markdown blocks={parseMarkdown(doc.body)} />
      </div>
    </section>
  );
}

// During onboarding the way back is the start; otherwise the device section of the settings.
export function legalBack(onboarding: boolean): { back: string; backLabel: string } {
  return onboarding ? { back: "/", backLabel: "Voltar" } : { back: "/config/aparelho", backLabel: "Voltar às configurações" };
}
