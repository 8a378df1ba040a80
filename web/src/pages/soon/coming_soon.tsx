// The honest stand-in for a page that has not been written yet.
import type { PageProps } from "../../shell/routes";

export function ComingSoon({ title, path, params, section }: PageProps & { title: string }) {
  return (
    <section class="page soon" data-route={path} data-section={section ?? ""} data-params={JSON.stringify(params)}>
      <h1 class="page-title">{title}</h1>
      <div class="card soon-card">
        <p class="soon-badge">Em breve</p>
        <p>Esta tela ainda está sendo construída. Seus dados continuam guardados com segurança.</p>
        {section ? <p class="muted">Seção: {section}</p> : null}
        <p>
          <a href="#/guia">Como usar o Lorva</a>
        </p>
      </div>
    </section>
  );
}
