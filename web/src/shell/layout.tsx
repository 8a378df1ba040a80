// The frame around the pages until the full navigation arrives: a top band with the mark and a short menu.
import type { ComponentChildren } from "preact";
import { Wallet } from "lucide-preact";

const MENU: [string, string][] = [
  ["/", "Início"],
  ["/mes", "Mês"],
  ["/lancamentos", "Lançamentos"],
  ["/cartoes", "Cartões"],
  ["/contas", "Despesas"],
  ["/config", "Configurações"],
  ["/guia", "Guia"],
];

export function Layout({ path, children }: { path: string; children: ComponentChildren }) {
  return (
    <div class="layout">
      <header class="topbar">
        <a class="brand" href="#/">
          <span class="brand-mark" aria-hidden="true">
            <Wallet size={18} />
          </span>
          Lorva
        </a>
        <nav aria-label="Principal">
          {MENU.map(([href, label]) => (
            <a key={href} href={"#" + href} aria-current={path === href || (href !== "/" && path.startsWith(href + "/")) ? "page" : undefined}>
              {label}
            </a>
          ))}
        </nav>
      </header>
      <main class="content">{children}</main>
    </div>
  );
}
