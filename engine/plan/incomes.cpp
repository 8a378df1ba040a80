/*
 * Works out what each registered income pays in a month and when, and gathers the month's money in
 * from registered incomes and from transactions that count as extra income. activeIncomes picks
 * the incomes whose start and end enclose the month. The amount runs grossFor, then deductionValue
 * and deductionsFor, then plannedNet, then netFor, where a month entry in `overrides` or
 * `netOverrides` replaces the computed value. receivedInMonth and monthIncomeEntries take the
 * extra-income list that either extraIncomeTransactions overload found. Returned pointers point
 * into the document.
 */
#include "engine/plan/incomes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/holidays.h"
#include "engine/core/money.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

// A month entry of one of the income's month maps, when it is a number.
const json::value* monthNumber(const json::value& income, std::string_view map, std::string_view month) {
  // An entry that is not a number counts as absent, so callers fall back to the computed value.
  const json::value* v = json::field(json::getObject(income, map), month);
  return v && json::isNumber(*v) ? v : nullptr;
}

// The record's day as a whole day number of at least 1 (Math.round, as dateInMonth reads it).
int dayNumber(const json::value& income) {
  // The negated test also catches NaN: 0.4 rounds to 0 and gives 1, 4.5 gives 5, 40 gives 31; a
  // missing day reads as 1.
  double day = mathRound(json::getNumber(income, "day", 1));
  if (!(day >= 1)) return 1;
  return day > 31 ? 31 : static_cast<int>(day);
}

// One row of the month's listing; registered incomes and extra transactions share this shape.
json::object entry(std::string_view id, std::string_view date, std::string_view name, double value, bool received) {
  json::object o;
  o["id"] = id;
  o["date"] = date;
  o["name"] = name;
  o["value"] = value;
  o["received"] = received;
  return o;
}

}  // namespace

std::vector<const json::object*> activeIncomes(const json::value& document, std::string_view month) {
  std::vector<const json::object*> out;
  for (const json::value& income : json::getArray(document, "incomes")) {
    // The stored pointer is to the document's own array element, so it dangles once the document
    // is gone.
    if (income.is_object() && inMonthRange(month, json::getText(income, "start"), json::getText(income, "end")))
      out.push_back(&income.get_object());
  }
  return out;
}

double grossFor(const json::value& income, std::string_view month) {
  // Percent deductions read this too, so a gross override also changes their value for that month.
  if (const json::value* v = monthNumber(income, "overrides", month)) return json::toNumber(*v);
  return json::getNumber(income, "gross");
}

double deductionValue(const json::value& income, std::string_view month, const json::value& deduction) {
  double value = json::getNumber(deduction, "value");
  // Each percent deduction is rounded on its own: gross 3000 at 6 gives 180.00. Any mode other
  // than "percent", or none, is a fixed amount.
  if (json::getText(deduction, "mode") == "percent") return roundCents(grossFor(income, month) * value / 100);
  return value;
}

double deductionsFor(const json::value& income, std::string_view month) {
  double sum = 0;
  for (const json::value& d : json::getArray(income, "deductions")) sum += deductionValue(income, month, d);
  // Rounded again because adding already-rounded doubles can leave fractions of a cent.
  return roundCents(sum);
}

double plannedNet(const json::value& income, std::string_view month) {
  // For example gross 3000 less deductions 180 and 250 gives 2570.00.
  return roundCents(grossFor(income, month) - deductionsFor(income, month));
}

double netFor(const json::value& income, std::string_view month) {
  // A net override skips gross and deductions; plannedNet still gives the computed figure.
  if (const json::value* v = monthNumber(income, "netOverrides", month)) return json::toNumber(*v);
  return plannedNet(income, month);
}

std::string payDate(const json::value& income, std::string_view month) {
  // Business days use the rounded, clamped day, with Saturdays counted by default; a fixed day
  // passes the raw `day` field to dateInMonth.
  if (json::getText(income, "payRule") == "business")
    return nthBusinessDay(month, dayNumber(income), json::getBool(income, "countSaturday", true));
  return dateInMonth(month, json::field(income, "day"));
}

std::string payRuleLabel(const json::value& income) {
  // Uses the same rounded, clamped day as payDate, so a day of 4.6 reads as 5.
  std::string day = std::to_string(dayNumber(income));
  if (json::getText(income, "payRule") == "business") {
    std::string label = day + "º dia útil";
    if (!json::getBool(income, "countSaturday", true)) label += " (sem sábado)";
    return label;
  }
  return "todo dia " + day;
}

std::string incomeKey(const json::value& income, std::string_view month) {
  return "inc:" + std::string(json::getText(income, "id")) + ":" + std::string(month);
}

bool isReceived(const json::value& income, std::string_view month) {
  // A non-empty string or true marks it received; an empty string, false, null or no entry does
  // not; any other non-null value counts as received.
  const json::value* v = json::field(json::getObject(income, "received"), month);
  if (!v) return false;
  if (v->is_string()) return !v->get_string().empty();
  return v->is_bool() ? v->get_bool() : !v->is_null();
}

IncomeTransactions extraIncomeTransactions(const json::value& document, std::string_view month,
                                           std::string_view today) {
  IncomeTransactions out;
  for (const json::value& tx : json::getArray(document, "transactions")) {
    // Only the month of the transaction's date is compared; countsAsIncome applies the exclusion
    // rules with today.
    if (tx.is_object() && monthOf(json::getText(tx, "date")) == month && countsAsIncome(document, tx, today))
      out.push_back(&tx.get_object());
  }
  return out;
}

IncomeTransactions extraIncomeTransactions(const TransactionIndex& transactions, const LiveLinks& live,
                                           std::string_view month, std::string_view today) {
  IncomeTransactions out;
  // The index gives the month's transactions without a scan, and live links stand in for the
  // document lookups.
  for (const TxFacts* tx : transactions.inMonth(month))
    if (countsAsIncome(*tx, live, today)) out.push_back(tx->record);
  return out;
}

// Incomes not marked received add nothing. Example: one received income netting 2570 plus an extra
// of 150.50 gives value 2720.50 and count 2.
ReceivedTotal receivedInMonth(const json::value& document, const IncomeTransactions& extra, std::string_view month) {
  ReceivedTotal total;
  double sum = 0;
  for (const json::object* income : activeIncomes(document, month)) {
    if (!isReceived(*income, month)) continue;
    sum += netFor(*income, month);
    ++total.count;
  }
  for (const json::object* tx : extra) {
    sum += json::getNumber(*tx, "amount");
    ++total.count;
  }
  // Rounded once, after every addition.
  total.value = roundCents(sum);
  return total;
}

ReceivedTotal receivedInMonth(const json::value& document, std::string_view month, std::string_view today) {
  return receivedInMonth(document, extraIncomeTransactions(document, month, today), month);
}

json::array monthIncomeEntries(const json::value& document, const IncomeTransactions& extra, std::string_view month) {
  json::array out;
  for (const json::object* income : activeIncomes(document, month)) {
    // Every active income is listed, received or not, before the extras, which always show as
    // received.
    out.push_back(entry(json::getText(*income, "id"), payDate(*income, month), json::getText(*income, "name"),
                        netFor(*income, month), isReceived(*income, month)));
  }
  for (const json::object* tx : extra) {
    out.push_back(entry(json::getText(*tx, "id"), json::getText(*tx, "date"), json::getText(*tx, "description"),
                        json::getNumber(*tx, "amount"), true));
  }
  return out;
}

json::array monthIncomeEntries(const json::value& document, std::string_view month, std::string_view today) {
  return monthIncomeEntries(document, extraIncomeTransactions(document, month, today), month);
}

std::vector<const json::object*> incomesDueBy(const json::value& document, std::string_view month,
                                              std::string_view date) {
  std::vector<const json::object*> out;
  for (const json::object* income : activeIncomes(document, month)) {
    // Dates are compared as strings, so `date` must use the same form payDate returns; payDate
    // throws for a malformed month.
    if (!isReceived(*income, month) && payDate(*income, month) <= date) out.push_back(income);
  }
  return out;
}

const json::array& employmentTypes() {
  // Built on the first call and returned by reference afterwards.
  static const json::array types = {
      json::object{{"value", "clt"}, {"label", "CLT"}, {"thirteenth", true}},
      json::object{{"value", "servidor"}, {"label", "Servidor público"}, {"thirteenth", true}},
      json::object{{"value", "aposentado"}, {"label", "Aposentado ou pensionista do INSS"}, {"thirteenth", true}},
      json::object{{"value", "estagio"}, {"label", "Estágio"}, {"thirteenth", false}},
      json::object{{"value", "autonomo"}, {"label", "PJ, autônomo ou outro"}, {"thirteenth", false}},
  };
  return types;
}

const json::array& deductionPresets() {
  // The lambda runs once, on the first call, as function-local static initialisation.
  static const json::array presets = [] {
    json::array out;
    auto add = [&](const char* name, const char* mode, double value) {
      out.push_back(json::object{{"name", name}, {"mode", mode}, {"value", value}});
    };
    add("INSS", "fixed", 0);
    add("IRRF", "percent", 0);
    add("Plano de saúde", "fixed", 0);
    add("Vale-transporte", "percent", 6);
    add("Vale-refeição", "fixed", 0);
    add("Pensão", "percent", 0);
    add("Consignado", "fixed", 0);
    add("Sindicato", "percent", 0);
    add("Previdência privada", "percent", 0);
    return out;
  }();
  return presets;
}

}  // namespace lorva
