// The frame's view model and the "more" page's.
#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/incomes.h"
#include "engine/plan/installments.h"
#include "engine/plan/month_status.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::views {
namespace {

// The items a person may put in the phone tab bar's own slot: route and the label it shows there.
struct SlotItem {
  const char* route;
  const char* label;
};
// Both tabSlot and tabSlotChoices read this table. Its order is the order of the choices, and only
// a route listed here is accepted for the slot.
constexpr SlotItem kSlotItems[] = {
    {"/lancamentos", "Lançamentos"},
    {"/cartoes", "Cartões"},
    {"/contas", "Despesas"},
    {"/parcelas", "Parcelas"},
    {"/dividas", "Empréstimos"},
    {"/orcamento", "Orçamento"},
    {"/metas", "Metas"},
    {"/relatorios", "Relatórios"},
    {"/recomendacoes", "Recomendações"},
    {"/renda", "Renda"},
    {"/investimentos", "Investimentos"},
    {"/credito", "Crédito"},
    {"/alertas", "Alertas"},
    {"/noticias", "Notícias"},
    {"/open-finance", "Open Finance"},
    {"/dados", "Backup"},
    {"/guia", "Guia"},
    {"/config", "Configurações"},
    {"/cadastros", "Cadastros"},
};

json::object tabSlot(const json::object& settings) {
  // Only the first element of mobileNav is read; a missing or non-string element yields an empty
  // route.
  const json::array& chosen = json::getArray(settings, "mobileNav");
  std::string_view route = !chosen.empty() && chosen[0].is_string() ? std::string_view(chosen[0].get_string()) : "";
  for (const SlotItem& item : kSlotItems)
    if (route == item.route) return json::object{{"route", item.route}, {"label", item.label}};
  // An unknown or empty route falls back to the same route and label as the table's first entry.
  return json::object{{"route", "/lancamentos"}, {"label", "Lançamentos"}};
}

// Takes the first character of each space-separated word, at most two, and uppercases ASCII
// lowercase letters: "ana maria silva" gives "AM", and a single word gives one letter.
std::string initials(std::string_view name) {
  std::string out;
  bool start = true;
  for (char c : name) {
    // Only a space starts a new word. A run of spaces changes nothing, because start simply stays
    // true.
    if (c == ' ') start = true;
    else if (start) {
      if (out.size() < 2) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      start = false;
    }
  }
  return out;
}

// A missing key becomes null, so every key copied through pick is present in the result.
json::value pick(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v ? *v : json::value(nullptr);
}

}  // namespace

// Lists every slot entry in table order, each as a route and label object.
json::array tabSlotChoices() {
  json::array out;
  for (const SlotItem& item : kSlotItems) out.push_back(json::object{{"route", item.route}, {"label", item.label}});
  return out;
}

json::value navView(Engine& engine, MonthPlan& plan) {
  const json::value& doc = plan.document();
  const json::object& settings = json::getObject(doc, "settings");
  const json::object& profile = json::getObject(doc, "profile");
  const json::object& dalvi = json::getObject(settings, "dalvi");
  std::string current = monthOf(plan.today());
  // When the store holds no month, the viewed month is the current one.
  std::string viewed = engine.store().month().empty() ? current : engine.store().month();
  int urgent = 0;
  bool overdue = false;
  for (const DueAlert& a : dueAlerts(plan)) {
    // Every alert whose level is not "upcoming" counts as urgent, overdue ones included; overdue
    // is set as soon as any alert is overdue.
    if (a.level != "upcoming") ++urgent;
    if (a.level == "overdue") overdue = true;
  }
  std::string name(json::getText(profile, "name"));
  json::object applied;
  // Exactly these nine settings are passed through, each one as stored or as null.
  for (const char* key : {"theme", "palette", "customColor", "font", "animations", "legalAccepted", "keepInTray",
                          "launchAtLogin", "pinLength"})
    applied[key] = pick(settings, key);
  // Any dalvi shortcut other than "topo", empty included, is sent as "fab". An empty profile name
  // shows as "Você" with the initials "V".
  return json::object{
      {"month", json::object{{"viewed", viewed},
                             {"current", current},
                             {"title", monthTitle(viewed)},
                             {"short", monthShort(viewed)},
                             {"label", monthLabel(viewed)},
                             {"name", monthName(viewed)},
                             {"currentName", monthName(current)},
                             {"currentLabel", monthLabel(current)}}},
      {"urgentAlerts", urgent},
      {"overdue", overdue},
      {"pinSet", json::hasText(settings, "pinHash")},
      {"privacy", json::isTrue(settings, "privacy")},
      {"dalvi", json::object{{"enabled", json::isTrue(dalvi, "enabled")},
                             {"shortcut", json::getText(dalvi, "shortcut") == "topo" ? "topo" : "fab"}}},
      {"profile",
       json::object{{"name", name.empty() ? "Você" : name}, {"initials", initials(name.empty() ? "Você" : name)}}},
      {"onboarded", json::hasText(profile, "completedAt")},
      {"tabSlot", tabSlot(settings)},
      {"settings", std::move(applied)},
  };
}

json::value moreView(Engine& engine, MonthPlan& plan) {
  const json::value& doc = plan.document();
  const std::string& today = plan.today();
  std::string month = monthOf(today);
  const json::object& settings = json::getObject(doc, "settings");

  double openInstallments = 0;
  // Non-object entries are skipped. The remaining value of each purchase is summed, so fully paid
  // purchases add 0.
  for (const json::value& v : json::getArray(doc, "purchases"))
    if (v.is_object()) openInstallments += purchaseProgress(v.get_object(), &plan.book()).remainingValue;
  Segments parts;
  if (openInstallments > 0) parts.text("Somado pelo app; será conferido · ").money(openInstallments);
  else parts.text("Nenhuma compra parcelada em aberto");

  Segments income;
  // The income line takes the first case that holds: income due but not entered, then money
  // received this month, then incomes registered with nothing received, then the generic hint.
  bool incomeAlert = !incomesDueBy(doc, month, today).empty();
  ReceivedTotal received =
      receivedInMonth(doc, extraIncomeTransactions(plan.transactions(), plan.liveLinks(), month, today), month);
  if (incomeAlert) income.text("Valor deste mês não lançado");
  else if (received.count > 0) income.text("Recebido neste mês · ").money(received.value);
  else if (!json::getArray(doc, "incomes").empty()) income.text("Nada recebido neste mês ainda");
  else income.text("Salário e outras entradas");

  int goals = 0;
  double saved = 0;
  // Every array element counts as a goal, and saved is summed through getNumber.
  for (const json::value& g : json::getArray(doc, "goals")) {
    ++goals;
    saved += json::getNumber(g, "saved");
  }
  // Example: 2 goals give "2 metas · valor guardado até agora ", followed by the saved sum as a
  // money segment.
  Segments goalLine;
  if (goals == 0) goalLine.text("Nenhuma meta ainda");
  else
    goalLine
        .text(std::to_string(goals) + std::string(plural(goals, " meta", " metas")) + " · valor guardado até agora ")
        .money(saved);

  const json::object& github = json::getObject(settings, "github");
  std::string footer = "Seus dados ficam só neste aparelho";
  // Either automatic sync or a repository name means the data is also stored elsewhere. The
  // provider "lorva" picks the Lorva text, and any other provider picks the GitHub one.
  if (json::isTrue(github, "auto") || json::hasText(github, "repo"))
    footer = json::getText(github, "provider") == "lorva"
                 ? "Seus dados ficam neste aparelho e, criptografados, no armazenamento do Lorva"
                 : "Seus dados ficam neste aparelho e, criptografados, no seu GitHub privado";
  (void)engine;
  // Each line is sent as the segments taken from its builder.
  return json::object{{"parts", parts.take()},
                      {"income", income.take()},
                      {"incomeAlert", incomeAlert},
                      {"goals", goalLine.take()},
                      {"footer", footer}};
}

}  // namespace lorva::views
