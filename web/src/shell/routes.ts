// The route table. Pages other than the home, account and assistant-home pages load on first use; a
// route whose page has not been written yet shows the "Em breve" placeholder with its title.
import type { ComponentType } from "preact";
import HomePage from "../pages/home/home_page";

export interface PageProps {
  path: string;
  params: Record<string, string>;
  /** ":secao" of "/config/:secao". */
  section?: string;
  /** Shown over the onboarding (legal documents): the way back is "/". */
  onboarding?: boolean;
}

type PageModule = { default: ComponentType<PageProps> };

export interface RouteEntry {
  path: string;
  title: string;
  /** Loads the page's module; absent while the page is still to come. */
  load?: () => Promise<PageModule>;
  /** The page itself, for the pages that are part of the first load. */
  page?: ComponentType<PageProps>;
}

export const ROUTES: RouteEntry[] = [
  { path: "/", title: "Início", page: HomePage },
  { path: "/mes", title: "Mês", load: () => import("../pages/month/month_page") },
  { path: "/busca", title: "Busca" },
  { path: "/renda", title: "Renda", load: () => import("../pages/income/income_page") },
  { path: "/contas", title: "Despesas", load: () => import("../pages/bills/bills_page") },
  { path: "/parcelas", title: "Compras parceladas" },
  { path: "/lancamentos", title: "Lançamentos", load: () => import("../pages/transactions/transactions_page") },
  { path: "/cartoes", title: "Cartões" },
  { path: "/credito", title: "Saúde do crédito" },
  { path: "/orcamento", title: "Orçamento", load: () => import("../pages/budget/budget_page") },
  { path: "/metas", title: "Metas e reserva", load: () => import("../pages/goals/goals_page") },
  { path: "/investimentos", title: "Investimentos", load: () => import("../pages/investments/investments_page") },
  { path: "/dividas", title: "Empréstimos e dívidas", load: () => import("../pages/debts/debts_page") },
  { path: "/calendario", title: "Calendário", load: () => import("../pages/calendar/calendar_page") },
  { path: "/alertas", title: "Alertas" },
  { path: "/cadastros", title: "Cadastros", load: () => import("../pages/registry/registry_page") },
  { path: "/dados", title: "Backup e sincronização", load: () => import("../pages/data/data_page") },
  { path: "/config", title: "Configurações", load: () => import("../pages/settings/settings_page") },
  { path: "/conta", title: "Conta e armazenamento", load: () => import("../pages/account/account_page") },
  { path: "/noticias", title: "Notícias" },
  { path: "/recomendacoes", title: "Recomendações" },
  { path: "/open-finance", title: "Open Finance" },
  { path: "/guia", title: "Como usar o Lorva", load: () => import("../pages/guia/guide_page") },
  { path: "/conferencia", title: "Conferência dos dados", load: () => import("../pages/data_check/data_check_page") },
  { path: "/importar", title: "Importar extrato", load: () => import("../import/import_page") },
  { path: "/relatorios", title: "Relatórios" },
  { path: "/mais", title: "Mais", load: () => import("../pages/more/more_page") },
  { path: "/termos", title: "Termos de Uso", load: () => import("../pages/legal/terms_page") },
  { path: "/privacidade", title: "Política de Privacidade", load: () => import("../pages/legal/privacy_page") },
  { path: "/dalvi", title: "Dalvi" },
  { path: "/dalvi/conversas", title: "Conversas com a Dalvi" },
  { path: "/dalvi/lancar", title: "Lançar por texto" },
  { path: "/dalvi/foto", title: "Lançar por foto" },
  { path: "/dalvi/mes", title: "O mês explicado" },
  { path: "/dalvi/avisos", title: "Avisos da Dalvi" },
  { path: "/dalvi/memoria", title: "O que a Dalvi aprendeu" },
];

const HOME = ROUTES[0];

/** The entry for a path, with the section of "/config/:secao"; unknown paths give the home page. */
export function matchRoute(path: string): { entry: RouteEntry; section?: string } {
  const exact = ROUTES.find((r) => r.path === path);
  if (exact) return { entry: exact };
  const config = /^\/config\/([^/]+)$/.exec(path);
  if (config) {
    try {
      return { entry: ROUTES.find((r) => r.path === "/config")!, section: decodeURIComponent(config[1]) };
    } catch {
      return { entry: HOME }; // a malformed address goes home
    }
  }
  return { entry: HOME };
}

/** Fetches a route's module; resolves at once for a page still to come. */
export function preloadRoute(path: string): Promise<unknown> {
  return matchRoute(path).entry.load?.() ?? Promise.resolve();
}

/**
 * Fetches every lazily loaded page one after another; a failure is ignored and the next one is fetched.
 * `stopped` ends the walk early (the root went away).
 */
export async function preloadAll(stopped: () => boolean): Promise<void> {
  for (const r of ROUTES) {
    if (stopped()) return;
    if (!r.load) continue;
    try {
      await r.load();
    } catch {
      // A page that fails now will be reported by the error boundary when opened.
    }
  }
}
