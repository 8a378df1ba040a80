/*
 * Builds a demonstration document around a given day: a default document whose collections are
 * filled from fixed tables, with every date placed relative to the month of `today`. Each builder
 * turns its rows into records for one collection, receiving that month and, where payments depend
 * on it, today as well. Records point to institutions through the same id() keys, so each row's
 * institution or card must name a key created in institutions(). Payments are marked as made for
 * past months and, in the current month, only once the due day has passed.
 */
#include "engine/core/example_document.h"

#include <algorithm>

#include "engine/core/banks.h"
#include "engine/core/dates.h"
#include "engine/core/document.h"

namespace lorva {
namespace {

// Every sample id carries the "exemplo-" prefix; other records refer to an institution by passing
// its key through here too.
std::string id(std::string_view name) { return "exemplo-" + std::string(name); }

// Reads the day of month from characters 8 and 9 of a YYYY-MM-DD text; std::stoi throws when they
// hold no number.
int dayOf(const std::string& date) { return std::stoi(date.substr(8, 2)); }

// The colour is taken from the bank table entry for the brand.
json::object institution(std::string_view key, std::string_view name, std::string_view kind, std::string_view brand) {
  return json::object{{"id", id(key)},
                      {"name", name},
                      {"kind", kind},
                      {"brand", brand},
                      {"color", json::getText(bankOf(brand), "color")}};
}

json::array institutions() {
  // Only the two card institutions get a limit and closing and due days.
  json::object nubank = institution("nubank", "Nubank", "card", "nubank");
  nubank["limit"] = 8000;
  nubank["closingDay"] = 3;
  nubank["dueDay"] = 10;
  json::object inter = institution("inter", "Inter", "card", "inter");
  inter["limit"] = 4500;
  inter["closingDay"] = 20;
  inter["dueDay"] = 27;
  // The landlord uses the generic brand, so its colour and icon are given here rather than looked
  // up.
  json::object landlord{{"id", id("imobiliaria")}, {"name", "Imobiliária"}, {"kind", "other"},
                        {"brand", "generic"},      {"color", "#a8743f"},    {"icon", "home"}};
  return json::array{nubank,
                     inter,
                     institution("bb", "Conta BB", "bank", "bb"),
                     institution("picpay", "PicPay", "wallet", "picpay"),
                     institution("caixa", "Empréstimo Caixa", "loan", "caixa"),
                     landlord};
}

struct BillRow {
  const char* key;
  const char* name;
  double amount;
  int day;
  const char* category;
  const char* institution;  // "" for none
  const char* method;
};

json::array bills(const std::string& m, const std::string& today) {
  // Monthly amount and due day; the institution keys must match those in institutions().
  static const BillRow rows[] = {
      {"aluguel", "Aluguel", 1650, 5, "c-moradia", "imobiliaria", "boleto"},
      {"condominio", "Condomínio", 420, 8, "c-moradia", "imobiliaria", "boleto"},
      {"energia", "Energia", 210, 15, "c-contas", "", "boleto"},
      {"agua", "Água", 85, 18, "c-contas", "", "boleto"},
      {"internet", "Internet fibra", 109.90, 12, "c-internet", "", "boleto"},
      {"celular", "Plano de celular", 59.90, 20, "c-internet", "", "boleto"},
      {"academia", "Academia", 99.90, 10, "c-saude", "picpay", "pix"},
      {"streaming", "Streaming", 55.90, 22, "c-assinaturas", "nubank", "credito"},
      {"emprestimo", "Parcela empréstimo", 480, 25, "c-emprestimo", "caixa", "debito"},
  };
  json::array out;
  for (const BillRow& row : rows) {
    json::object paid;
    // Each of the six months before m is marked paid, keyed by month and dated on its first day.
    for (int back = 6; back >= 1; --back) {
      std::string month = addMonths(m, -back);
      paid[month] = month + "-01";
    }
    // The current month is paid only when its due date is strictly before today, and ISO dates
    // compare correctly as text. With today on day 12, rent due on day 5 is paid and energy due on
    // day 15 is not.
    if (dateInMonth(m, static_cast<double>(row.day)) < today) paid[m] = m + "-01";
    json::object overrides;
    // Energy's current month uses 236.40 instead of its usual 210.
    if (std::string_view(row.key) == "energia") overrides[m] = 236.40;
    // The start six months before m matches the six months marked paid.
    json::object bill{{"id", id(row.key)},
                      {"name", row.name},
                      {"amount", row.amount},
                      {"priceHistory", json::array{}},
                      {"overrides", std::move(overrides)},
                      {"recurrence", "monthly"},
                      {"start", addMonths(m, -6)},
                      {"dueDay", row.day},
                      {"categoryId", row.category},
                      {"service", "none"},
                      {"method", row.method}};
    // A row with an empty institution gets no institutionId field.
    if (*row.institution) bill["institutionId"] = id(row.institution);
    // Only the loan ends, fourteen months after m.
    if (std::string_view(row.key) == "emprestimo") bill["end"] = addMonths(m, 14);
    bill["paid"] = std::move(paid);
    out.push_back(std::move(bill));
  }
  return out;
}

struct PurchaseRow {
  const char* key;
  const char* name;
  double total;
  int count;
  int day;
  int monthsBack;
  const char* category;
  const char* card;
};

json::array purchases(const std::string& m, const std::string& today) {
  // total is split into count instalments; monthsBack is how many months before m the first one
  // falls due.
  static const PurchaseRow rows[] = {
      {"notebook", "Notebook", 5400, 12, 10, 5, "c-compras", "nubank"},
      {"geladeira", "Geladeira", 3200, 10, 10, 8, "c-moradia", "nubank"},
      {"celular-novo", "Celular", 2899, 18, 27, 2, "c-compras", "inter"},
      {"passagens", "Passagens de férias", 1980, 6, 10, 1, "c-viagens", "nubank"},
      {"curso", "Curso de inglês", 1200, 12, 27, 11, "c-educacao", "inter"},
  };
  json::array out;
  for (const PurchaseRow& row : rows) {
    std::string firstDue = dateInMonth(addMonths(m, -row.monthsBack), static_cast<double>(row.day));
    // One instalment is paid per past month, plus the current one when its day is strictly before
    // today's day, capped at count. The notebook (5 back, day 10) with today on day 15 has 6 paid;
    // the trip tickets (1 back, day 10) have 2.
    int paidCount = row.monthsBack + (row.day < dayOf(today) ? 1 : 0);
    paidCount = std::min(paidCount, row.count);
    json::array paid;
    json::object paidAt;
    for (int i = 0; i < paidCount; ++i) {
      paid.emplace_back(i);
      // paid lists the instalment indices from 0; paidAt maps each index, as text, to its due
      // date, firstDue plus i months.
      paidAt[std::to_string(i)] = addMonthsToDate(firstDue, i);
    }
    out.push_back(json::object{{"id", id(row.key)},
                               {"name", row.name},
                               {"categoryId", row.category},
                               {"total", row.total},
                               {"count", row.count},
                               {"firstDue", firstDue},
                               {"institutionId", id(row.card)},
                               {"method", "credito"},
                               {"paid", std::move(paid)},
                               {"paidAt", std::move(paidAt)}});
  }
  return out;
}

struct TransactionRow {
  int day;
  const char* description;
  double amount;
  double stepBack;  // added per month back
  const char* category;
  const char* institution;
  const char* method;
};

json::array transactions(const std::string& m) {
  // Day of month, base amount and the amount added for each month further back.
  static const TransactionRow rows[] = {
      {3, "Mercado do mês", 780, 35, "c-mercado", "nubank", "credito"},
      {9, "Feira", 120, 0, "c-mercado", "picpay", "pix"},
      {11, "Uber", 86, 7, "c-transporte", "nubank", "credito"},
      {14, "Combustível", 230, 0, "c-transporte", "inter", "credito"},
      {17, "Restaurante", 140, 20, "c-restaurantes", "nubank", "credito"},
      {21, "Cinema", 64, 0, "c-lazer", "picpay", "pix"},
      {24, "Farmácia", 72, 0, "c-saude", "bb", "debito"},
  };
  json::array out;
  // Four months, from three back through m; rows that fall after today's day in m are included
  // too.
  for (int back = 3; back >= 0; --back) {
    std::string month = addMonths(m, -back);
    for (const TransactionRow& row : rows) {
      std::string date = dateInMonth(month, static_cast<double>(row.day));
      // Ids join date and day, so each is distinct because the rows' days differ. Older months
      // cost more: the market three months back is 780 + 35 × 3 = 885.
      out.push_back(json::object{{"id", id("tx-" + date + "-" + std::to_string(row.day))},
                                 {"date", date},
                                 {"description", row.description},
                                 {"amount", row.amount + row.stepBack * back},
                                 {"type", "expense"},
                                 {"categoryId", row.category},
                                 {"method", row.method},
                                 {"institutionId", id(row.institution)}});
    }
    // The single income falls only in the month before m, on day 20.
    if (back == 1)
      out.push_back(json::object{{"id", id("tx-freela")},
                                 {"date", dateInMonth(month, 20.0)},
                                 {"description", "Freela de design"},
                                 {"amount", 900},
                                 {"type", "income"},
                                 {"categoryId", "c-investir"},
                                 {"method", "pix"},
                                 {"institutionId", id("bb")}});
  }
  return out;
}

json::array incomes(const std::string& m) {
  json::array deductions;
  const std::pair<const char*, double> fixed[] = {
      {"INSS", 951.63}, {"IRRF", 1720.50}, {"Plano de saúde", 189}, {"Vale-transporte", 220}};
  // The deductions are numbered deducao-1 to deducao-4 in table order.
  int n = 0;
  for (const auto& [name, value] : fixed)
    deductions.push_back(json::object{
        {"id", id("deducao-" + std::to_string(++n))}, {"name", name}, {"mode", "fixed"}, {"value", value}});
  // Gross 11000, starting twelve months before m, with no month received yet.
  return json::array{json::object{{"id", id("salario")},
                                  {"name", "Salário"},
                                  {"institutionId", id("bb")},
                                  {"gross", 11000},
                                  {"overrides", json::object{}},
                                  {"deductions", std::move(deductions)},
                                  {"netOverrides", json::object{}},
                                  {"payRule", "fixed"},
                                  {"day", 5},
                                  {"start", addMonths(m, -12)},
                                  {"received", json::object{}},
                                  {"employment", "clt"}}};
}

struct InvestmentRow {
  const char* key;
  const char* name;
  const char* kind;
  const char* institution;
  const char* color;
  double balance, rate, monthly;
};

json::array investments(const std::string& m) {
  // The last three fields are balance, annual rate and monthly contribution, in that order.
  static const InvestmentRow rows[] = {
      {"cdb", "CDB 100% CDI", "renda-fixa", "nubank", "#c9a24d", 15800, 14, 400},
      {"tesouro", "Tesouro IPCA+ 2035", "tesouro", "bb", "#a8743f", 8200, 11, 200},
      {"etf", "ETF BOVA11", "acoes", "inter", "#7fa58a", 4300, 13, 150},
      {"fiis", "FIIs", "fiis", "inter", "#e0c98f", 2600, 12, 100},
  };
  json::array out;
  for (const InvestmentRow& row : rows) {
    json::array contributions;
    // Six contributions of the monthly amount, on day 6 of each month from five back through m;
    // each id joins the row key and the date.
    for (int back = 5; back >= 0; --back) {
      std::string date = dateInMonth(addMonths(m, -back), 6.0);
      contributions.push_back(
          json::object{{"id", id(std::string(row.key) + "-" + date)}, {"date", date}, {"amount", row.monthly}});
    }
    out.push_back(json::object{{"id", id(row.key)},
                               {"name", row.name},
                               {"kind", row.kind},
                               {"color", row.color},
                               {"balance", row.balance},
                               {"annualRate", row.rate},
                               {"monthlyContribution", row.monthly},
                               {"contributions", std::move(contributions)},
                               {"institutionId", id(row.institution)}});
  }
  return out;
}

json::array goals(const std::string& m) {
  // Deadlines fall 9 and 30 months after m; the emergency reserve has none and is flagged
  // emergency.
  return json::array{
      json::object{{"id", id("reserva")},
                   {"name", "Reserva de emergência"},
                   {"target", 30000},
                   {"saved", 12500},
                   {"icon", "shield"},
                   {"color", "#7fa58a"},
                   {"emergency", true}},
      json::object{{"id", id("chile")},
                   {"name", "Viagem para o Chile"},
                   {"target", 9000},
                   {"saved", 3100},
                   {"icon", "plane"},
                   {"color", "#5f8aa0"},
                   {"deadline", addMonths(m, 9)}},
      json::object{{"id", id("carro")},
                   {"name", "Troca de carro"},
                   {"target", 25000},
                   {"saved", 4200},
                   {"icon", "car"},
                   {"color", "#a8743f"},
                   {"deadline", addMonths(m, 30)}},
  };
}

json::array debts() {
  // Fixed balances and rates; the institution keys must exist in institutions().
  return json::array{
      json::object{{"id", id("emprestimo-pessoal")},
                   {"name", "Empréstimo pessoal"},
                   {"balance", 6400},
                   {"monthlyRate", 2.4},
                   {"minPayment", 480},
                   {"institutionId", id("caixa")}},
      json::object{{"id", id("cheque-especial")},
                   {"name", "Cheque especial"},
                   {"balance", 900},
                   {"monthlyRate", 7.9},
                   {"minPayment", 120},
                   {"institutionId", id("bb")}},
  };
}

}  // namespace

json::value exampleDocument(const std::string& nowIso, const std::string& today) {
  // Every builder dates its records against this month.
  std::string m = monthOf(today);
  addMonths(m, 0);  // refuses a malformed day
  // Settings and categories come from the default document; attachments, customServices and
  // dalviChats stay empty.
  json::value doc = defaultDocument(nowIso);
  json::object& d = doc.get_object();
  // Each builder replaces a whole collection.
  d["institutions"] = institutions();
  d["bills"] = bills(m, today);
  d["purchases"] = purchases(m, today);
  d["transactions"] = transactions(m);
  d["incomes"] = incomes(m);
  d["investments"] = investments(m);
  d["goals"] = goals(m);
  d["debts"] = debts();
  return doc;
}

}  // namespace lorva
