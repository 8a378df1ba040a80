// The home dashboard's view model: every figure and list both arrangements show.
#include <algorithm>
#include <ctime>

#include "engine/api/views/home_choices.h"
#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/balances.h"
#include "engine/plan/debts.h"
#include "engine/plan/incomes.h"
#include "engine/plan/installments.h"
#include "engine/plan/month_status.h"
#include "engine/plan/month_summary.h"
#include "engine/plan/payable.h"
#include "engine/plan/routine.h"
#include "engine/runtime/engine.h"

namespace lorva::views {
namespace {

// Converts the clock's milliseconds to local time. Before 12:00 gives "Bom dia", before 18:00
// gives "Boa tarde", and later gives "Boa noite".
std::string greeting(const Clock& clock) {
  std::time_t seconds = static_cast<std::time_t>(clock.nowMs() / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local.tm_hour < 12 ? "Bom dia" : local.tm_hour < 18 ? "Boa tarde" : "Boa noite";
}

std::string firstWord(std::string_view s) {
  // Skips leading spaces and keeps up to the next space: "  Ana Silva" gives "Ana". A name made
  // only of spaces gives an empty text.
  std::string t =
      std::string(s.substr(s.find_first_not_of(' ') == std::string_view::npos ? s.size() : s.find_first_not_of(' ')));
  return t.substr(0, t.find(' '));
}

// A linear search that answers the first object institution with that id, or nullptr when none
// matches.
const json::object* institution(const json::value& doc, std::string_view id) {
  for (const json::value& v : json::getArray(doc, "institutions"))
    if (v.is_object() && json::getText(v, "id") == id) return &v.get_object();
  return nullptr;
}

// A linked card whose bank reports the used limit already counts its installments.
bool onReportingCard(const json::value& doc, const json::object& purchase) {
  // A reporting card is an institution of kind "card" with an itemId and a numeric balance.
  // Anything else, including an unknown institution, is not one.
  const json::object* card = institution(doc, json::getText(purchase, "institutionId"));
  return card && json::getText(*card, "kind") == "card" && json::hasText(*card, "itemId") &&
         card->contains("balance") && card->at("balance").is_number();
}

// Joins with ", " and puts " e " before the last name: {"A","B","C"} gives "A, B e C".
std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " e " : ", ";
    out += names[i];
  }
  return out;
}

// Keeps the first k category rows as coloured segments and folds the rest into one "Outras"
// segment. k 3 takes the three-colour palette and any other k the six-colour one, so k must not
// exceed six. Example: rows with shares 0.5, 0.2, 0.15, 0.1 and 0.05 with k 3 give three segments
// plus Outras with share 0.15 and pct 15. Outras appears only when the folded values sum above 0.
json::array categoryBar(const json::array& rows, size_t k) {
  static const char* const kSmall[] = {"primary", "c3", "c5"};
  static const char* const kWide[] = {"primary", "c2", "c3", "c4", "c5", "text-2"};
  json::array out;
  double others = 0, othersShare = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const json::object& r = rows[i].as_object();
    if (i < k) {
      json::object seg{{"name", r.at("name")},
                       {"value", r.at("value")},
                       {"share", r.at("share")},
                       {"pct", r.at("pct")},
                       {"colour", k == 3 ? kSmall[i] : kWide[i]}};
      out.push_back(std::move(seg));
    } else {
      others += r.at("value").to_number<double>();
      othersShare += r.at("share").to_number<double>();
    }
  }
  if (others > 0)
    out.push_back(json::object{{"name", "Outras"},
                               {"value", roundCents(others)},
                               {"share", othersShare},
                               {"pct", static_cast<int>(mathRound(othersShare * 100))},
                               {"colour", "c6"}});
  return out;
}

// Spells the bar out for screen readers, as in "Gastos por categoria: Mercado 50%, Outras 15%".
std::string barLabel(const json::array& bar) {
  std::string out = "Gastos por categoria: ";
  for (size_t i = 0; i < bar.size(); ++i) {
    const json::object& s = bar[i].as_object();
    out += (i ? ", " : "") + std::string(s.at("name").as_string()) + " " +
           std::to_string(s.at("pct").to_number<int>()) + "%";
  }
  return out;
}

}  // namespace

// Builds the home dashboard for `month` from the plan, with the engine used only for the clock
// behind the greeting. Open payables, overdue ones, cards, debts, installments, categories,
// accounts, the leftover and goals are each gathered in their own pass, then set out both as flat
// fields and as the three headline figures.
json::value homeView(Engine& engine, MonthPlan& plan, const std::string& month) {
  const json::value& doc = plan.document();
  const std::string& today = plan.today();
  const bool current = month == monthOf(today);
  const std::string name = monthName(month);
  const std::string lastDay = dateInMonth(month, 31.0);
  const MonthSummary& summary = plan.summary(month);
  const double pending = leftToPay(plan, month);
  const double paid = roundCents(summary.paid);

  // Open payables: not reminders, not paid, not envelopes; dated first.
  std::vector<const Payable*> open;
  // Open means not a reminder, not paid and not an envelope. Fixed-day payables come first and
  // then the earlier due date, and the stable sort keeps grouping order between equal entries.
  for (const Payable& p : plan.grouped(month))
    if (!p.reminder && !p.paid && !p.envelope) open.push_back(&p);
  std::stable_sort(open.begin(), open.end(), [](const Payable* a, const Payable* b) {
    if (a->hasFixedDay() != b->hasFixedDay()) return a->hasFixedDay();
    return a->dueDate < b->dueDate;
  });
  json::array openRows;
  double openTotal = 0, autoTotal = 0;
  int autoCount = 0;
  // The totals and the automatic-payment count cover every open payable, but only the first eight
  // rows are sent. openShown and openAll tell the face how many were cut.
  for (const Payable* p : open) {
    json::object row = payableView(plan, *p);
    openTotal += row["amount"].as_double();
    if (row["autoMethod"].as_bool()) {
      ++autoCount;
      autoTotal += row["amount"].as_double();
    }
    if (openRows.size() < 8) openRows.push_back(std::move(row));
  }
  // The count and the overdue list come from openPayables instead of the grouped list above, so
  // openCount and openAll can differ.
  std::vector<Payable> openList = openPayables(plan, month);
  const long openCount = static_cast<long>(openList.size());
  json::array overdue;
  std::vector<const Payable*> late;
  // Overdue means a fixed due day that is before today (compared as date texts) and not an
  // envelope. The list is sorted oldest first.
  for (const Payable& p : openList)
    if (p.hasFixedDay() && !p.envelope && p.dueDate < today) late.push_back(&p);
  std::stable_sort(late.begin(), late.end(),
                   [](const Payable* a, const Payable* b) { return a->dueDate < b->dueDate; });
  for (const Payable* p : late) overdue.push_back(payableView(plan, *p));

  // The paid share of what the month asks for, clamped to 0–1: paid 300 and pending 700 give 0.3.
  // When both are zero the share is 0.
  double share = paid + pending > 0 ? std::clamp(paid / (paid + pending), 0.0, 1.0) : 0;

  int cardCount = 0;
  double cardTotal = 0;
  // Counts each card payable of the month that is not a reminder, summing what effectiveAmount
  // gives for it.
  for (const Payable& p : plan.grouped(month))
    if (p.isCard() && !p.reminder) {
      ++cardCount;
      cardTotal += effectiveAmount(p);
    }

  json::array debts;
  double debtTotal = 0;
  std::vector<std::string> creditors;
  json::value debtReminder = nullptr;
  for (const json::value& d : debtsWithBills(doc)) {
    double balance = json::getNumber(d, "balance");
    if (balance <= 0) continue;
    debtTotal += balance;
    std::string who(json::hasText(d, "creditor") ? json::getText(d, "creditor") : json::getText(d, "name"));
    creditors.push_back(who);
    double minimum = json::getNumber(d, "minPayment");
    // The reminder describes the first debt still owing that has a positive minimum payment. Later
    // debts only add to the list and the total.
    if (debtReminder.is_null() && minimum > 0) {
      Segments s;
      s.text(std::string(json::getText(d, "name")) + ": parcela de ").money(minimum);
      int left = static_cast<int>(json::getNumber(d, "installmentsLeft"));
      if (left > 0) s.text(", faltam " + std::to_string(left) + std::string(plural(left, " parcela", " parcelas")));
      s.text(". Restante: ").money(balance).text(".");
      debtReminder = json::object{{"text", s.take()},
                                  {"mark", markOf(doc, json::getText(d, "institutionId"), "c-emprestimo", "", "")}};
    }
    debts.push_back(json::object{{"name", json::getText(d, "name")}, {"balance", roundCents(balance)}});
  }

  double parts = 0;
  for (const json::value& v : json::getArray(doc, "purchases")) {
    // Sums the remaining value of each installment purchase, skipping entries that are not objects
    // and purchases on a reporting card.
    if (!v.is_object() || onReportingCard(doc, v.get_object())) continue;
    parts += purchaseProgress(v.get_object(), &plan.book()).remainingValue;
  }

  json::object cats = categoryRows(plan, month);
  const json::array& rows = cats["rows"].as_array();
  json::array barSmall = categoryBar(rows, 3), barWide = categoryBar(rows, 6);

  std::vector<AccountBalance> accounts = accountBalances(plan);
  double cash = cashTotal(plan);
  std::vector<std::string> accountNames;
  int fromBank = 0;
  for (const AccountBalance& a : accounts) {
    const json::object* inst = institution(doc, a.accountId);
    std::string_view kind = inst ? json::getText(*inst, "kind") : "";
    // Only bank and wallet accounts are named in the line, but every account counts toward the
    // Open Finance tally and toward "accounts".
    if (kind == "bank" || kind == "wallet") accountNames.push_back(a.name);
    if (a.source == "openfinance") ++fromBank;
  }
  std::string accountLine;
  if (accounts.empty()) accountLine = "Não informado. Informe o saldo em Cadastros ou conecte o Open Finance.";
  else {
    for (size_t i = 0; i < accountNames.size(); ++i) accountLine += (i ? ", " : "") + accountNames[i];
    // The suffix says whether all, some or none of the accounts came from Open Finance.
    accountLine += fromBank == static_cast<int>(accounts.size()) ? ", pelo Open Finance"
                   : fromBank > 0                                ? ", Open Finance e informado"
                                                                 : ", informado por você";
  }

  json::value leftover = nullptr;
  // For the current month, the leftover stays null while incomesDueBy gives any income. In every
  // other case it is the outlook's left plus ahead, rounded, together with the month's income.
  if (!(current && !incomesDueBy(doc, month, today).empty())) {
    MonthOutlook outlook = monthOutlook(plan, month);
    leftover =
        json::object{{"value", roundCents(outlook.left + outlook.ahead)}, {"income", roundCents(summary.income)}};
  }

  json::array goals;
  for (const json::value& g : json::getArray(doc, "goals")) {
    // Stops after four goals, or at the first entry that is not an object.
    if (goals.size() >= 4 || !g.is_object()) break;
    double target = json::getNumber(g, "target"), saved = json::getNumber(g, "saved");
    std::string deadline(json::getText(g, "deadline"));
    goals.push_back(
        json::object{{"name", json::getText(g, "name")},
                     {"deadline", deadline.size() == 7 ? json::value(monthShort(deadline)) : json::value(nullptr)},
                     {"saved", roundCents(saved)},
                     {"target", roundCents(target)},
                     {"share", target > 0 ? std::min(saved / target, 1.0) : 0},
                     {"icon", json::getText(g, "icon")},
                     {"color", json::getText(g, "color")}});
  }

  // The starter screen shows only when incomes, bills, purchases and transactions are all empty.
  bool startHere = json::getArray(doc, "incomes").empty() && json::getArray(doc, "bills").empty() &&
                   json::getArray(doc, "purchases").empty() && json::getArray(doc, "transactions").empty();
  // For the current month spending runs to today's day, and for other months to the month's last
  // day: day 1 gives "no dia 1", day 14 gives "do dia 1 ao 14".
  int spentUntil = current ? dayNumber(today) : daysInMonth(month);
  std::string profileName(json::getText(json::getObject(doc, "profile"), "name"));
  std::string openLine = std::to_string(openCount) +
                         std::string(plural(openCount, " conta em aberto", " contas em aberto")) + " até " +
                         ddmm(lastDay);

  Segments sobraLine;
  if (!leftover.is_null()) sobraLine.text("Renda ").money(summary.income).text(" menos contas e gastos até hoje");
  int accountCount = static_cast<int>(accounts.size());
  // The three headline figures share one shape. "sobra" and "saldo" send a null value with an
  // "empty" prompt when there is no leftover or no account.
  json::object figures{
      {"falta", json::object{{"label", "Falta pagar em " + name},
                             {"short", "Falta pagar"},
                             {"value", pending},
                             {"line", openLine},
                             {"href", "/mes?ver=contas"}}},
      {"sobra",
       json::object{
           {"label", "Vai sobrar em " + name},
           {"short", "Vai sobrar"},
           {"value", leftover.is_null() ? json::value(nullptr) : leftover.as_object()["value"]},
           {"line", sobraLine.take()},
           {"href", "/mes"},
           {"empty", json::object{{"text", "Valor deste mês não lançado. Sem ele, o app não calcula quanto sobra."},
                                  {"action", "Lançar valor"},
                                  {"href", "/renda"}}}}},
      {"saldo",
       json::object{
           {"label", "Saldo nas contas"},
           {"short", "Saldo nas contas"},
           {"value", accounts.empty() ? json::value(nullptr) : json::value(cash)},
           {"line", "Soma de " + std::to_string(accountCount) + std::string(plural(accountCount, " conta", " contas")) +
                        ", hoje"},
           {"href", "/open-finance"},
           {"empty", json::object{{"text", "Não informado. Informe o saldo em Cadastros ou conecte o Open Finance."},
                                  {"action", "Informar saldo"},
                                  {"href", "/cadastros"}}}}},
  };

  return json::object{
      {"month", month},
      {"band", homeBand(json::getObject(doc, "settings"))},
      {"monthName", name},
      {"current", current},
      {"greeting", greeting(engine.clock())},
      {"firstName", firstWord(profileName)},
      {"lastDay", ddmm(lastDay)},
      {"spentUntil", spentUntil},
      {"spentRange", spentUntil == 1 ? std::string("no dia 1") : "do dia 1 ao " + std::to_string(spentUntil)},
      {"summary", json::object{{"spent", roundCents(summary.spent)},
                               {"paid", paid},
                               {"pending", pending},
                               {"income", roundCents(summary.income)}}},
      {"figures", std::move(figures)},
      {"open", std::move(openRows)},
      {"openShown", std::min<long>(static_cast<long>(open.size()), 8)},
      {"openAll", static_cast<long>(open.size())},
      {"openTotal", roundCents(openTotal)},
      {"openCount", openCount},
      {"openLine", openLine},
      {"autoCount", autoCount},
      {"autoTotal", roundCents(autoTotal)},
      {"overdue", std::move(overdue)},
      {"share", share},
      {"cards", json::object{{"count", cardCount},
                             {"total", roundCents(cardTotal)},
                             {"line", cardCount == 0 ? "Nenhuma fatura em " + name
                                                     : "Soma de " + std::to_string(cardCount) +
                                                           std::string(plural(cardCount, " fatura", " faturas")) +
                                                           " de " + name}}},
      {"debts", json::object{{"list", std::move(debts)},
                             {"total", roundCents(debtTotal)},
                             {"line", creditors.empty() ? std::string("Nenhuma dívida cadastrada")
                                                        : "O que você ainda deve: " + joinNames(creditors)}}},
      {"debtReminder", std::move(debtReminder)},
      {"parts", roundCents(parts)},
      {"categories", std::move(cats)},
      {"barSmall", barSmall},
      {"barSmallLabel", barLabel(barSmall)},
      {"barWide", barWide},
      {"barWideLabel", barLabel(barWide)},
      {"accounts", json::object{{"count", accountCount},
                                {"cash", accounts.empty() ? json::value(nullptr) : json::value(cash)},
                                {"line", accountLine}}},
      {"leftover", std::move(leftover)},
      {"goals", std::move(goals)},
      {"startHere", startHere},
  };
}

}  // namespace lorva::views
