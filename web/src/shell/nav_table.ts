// The navigation table: the one source for the sidebar, the command palette, page titles and the tab
// bar's choices.
import {
  House, CalendarDays, CalendarRange, ReceiptText, CreditCard, Repeat, ShoppingBag, Landmark, PieChart, Target, BarChart3,
  Lightbulb, Wallet, TrendingUp, Gauge, Bell, Newspaper, Link2, DatabaseBackup, BookOpen, Settings, FolderCog,
} from "lucide-preact";
import type { LucideIcon } from "lucide-preact";

export interface NavItem {
  route: string;
  label: string;
  short?: string;
  keywords?: string;
  icon: LucideIcon;
}

export const NAV_GROUPS: { title: string; items: NavItem[] }[] = [
  {
    title: "Dia a dia",
    items: [
      { route: "/", label: "Início", keywords: "dashboard resumo", icon: House },
      { route: "/calendario", label: "Calendário", icon: CalendarDays },
      { route: "/mes", label: "Mês", keywords: "contas do mes pagar vencimento gastos", icon: CalendarRange },
      { route: "/lancamentos", label: "Lançamentos", keywords: "gastos extrato importar", icon: ReceiptText },
      { route: "/cartoes", label: "Cartões", keywords: "fatura limite", icon: CreditCard },
      { route: "/contas", label: "Despesas", keywords: "fixas variaveis essenciais aluguel luz agua mercado", icon: Repeat },
    ],
  },
  {
    title: "Planejar",
    items: [
      { route: "/parcelas", label: "Compras parceladas", short: "Parcelas", icon: ShoppingBag },
      { route: "/dividas", label: "Empréstimos e dívidas", short: "Empréstimos", keywords: "emprestimo financiamento quitar banco", icon: Landmark },
      { route: "/orcamento", label: "Orçamento", keywords: "50 30 20", icon: PieChart },
      { route: "/metas", label: "Metas e reserva", short: "Metas", keywords: "emergencia objetivos", icon: Target },
      { route: "/relatorios", label: "Relatórios", keywords: "analises graficos insights evolucao tendencia", icon: BarChart3 },
      { route: "/recomendacoes", label: "Recomendações", keywords: "onde investir sugestões selic", icon: Lightbulb },
      { route: "/renda", label: "Renda e descontos", short: "Renda", keywords: "salario inss ir", icon: Wallet },
      { route: "/investimentos", label: "Investimentos", keywords: "juros compostos simulador carteira", icon: TrendingUp },
      { route: "/credito", label: "Crédito", keywords: "credito limite aumento score banco relacionamento", icon: Gauge },
    ],
  },
  {
    title: "Mais",
    items: [
      { route: "/alertas", label: "Alertas", keywords: "avisos notificações", icon: Bell },
      { route: "/noticias", label: "Notícias", keywords: "economia politica mercado", icon: Newspaper },
      { route: "/open-finance", label: "Open Finance", keywords: "pluggy bancos conectar", icon: Link2 },
      { route: "/dados", label: "Backup e sincronização", short: "Backup", keywords: "github exportar importar", icon: DatabaseBackup },
      { route: "/guia", label: "Como usar", short: "Guia", keywords: "ajuda guia onde lancar duvida", icon: BookOpen },
      { route: "/config", label: "Configurações", keywords: "perfil tema pin celular push", icon: Settings },
      { route: "/cadastros", label: "Contas, cartões e categorias", short: "Cadastros", keywords: "cadastros saldo contas bancarias cartoes categorias", icon: FolderCog },
    ],
  },
];

export const NAV_ITEMS = NAV_GROUPS.flatMap((g) => g.items);

const FIXED_TITLES: Record<string, string> = {
  "/mais": "Mais",
  "/busca": "Busca",
  "/conferencia": "Conferência dos dados",
  "/termos": "Termos de Uso",
  "/privacidade": "Privacidade",
  "/conta": "Conta e armazenamento",
  "/importar": "Importar extrato",
};

/** Whether `path` is the item's route or below it ("/" only exactly). */
export function underRoute(path: string, route: string): boolean {
  return path === route || (route !== "/" && path.startsWith(route + "/"));
}

/** The header's title for a path. */
export function pageTitle(path: string): string {
  if (FIXED_TITLES[path]) return FIXED_TITLES[path];
  if (path === "/dalvi" || path.startsWith("/dalvi/")) return "Dalvi";
  const item = NAV_ITEMS.find((i) => underRoute(path, i.route));
  return item ? item.short ?? item.label : "Início";
}

/** The five tab routes in order, with the custom slot. */
export function tabRoutes(slot: string): string[] {
  return ["/", "/mes", slot, "/calendario", "/mais"];
}
