#include "engine/plan/counting.h"

#include "engine/core/dates.h"

namespace lorva {
namespace {

// JavaScript truthiness of a flag field: pair ids are texts, the other flags true.
bool flagSet(const json::value& record, std::string_view name) {
  const json::value* v = json::field(record, name);
  if (!v) return false;
  if (v->is_bool()) return v->get_bool();
  if (v->is_string()) return !v->get_string().empty();
  if (json::isNumber(*v)) {
    double x = json::toNumber(*v);
    return x == x && x != 0;
  }
  return v->is_object() || v->is_array();
}

bool looksLikeMonth(std::string_view s) {
  if (s.size() != 7 || s[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

}  // namespace

bool isNeutral(const json::value& transaction) {
  for (std::string_view flag : {"transfer", "reversal", "loan", "cardPayment", "reserve", "gone"}) {
    if (flagSet(transaction, flag)) return true;
  }
  return false;
}

bool isFuturePending(const json::value& transaction, std::string_view today) {
  return flagSet(transaction, "pending") && json::getText(transaction, "date") > today;
}

bool isLiveIncomeLink(const json::value& document, std::string_view key) {
  if (!key.starts_with("inc:")) return false;
  size_t colon = key.rfind(':');
  if (colon <= 3) return false;
  std::string_view id = key.substr(4, colon - 4);
  std::string_view month = key.substr(colon + 1);
  if (id.empty() || !looksLikeMonth(month)) return false;
  for (const json::value& income : json::getArray(document, "incomes")) {
    if (json::getText(income, "id") == id)
      return inMonthRange(month, json::getText(income, "start"), json::getText(income, "end"));
  }
  return false;
}

bool countsAsIncome(const json::value& document, const json::value& transaction, std::string_view today) {
  return json::getText(transaction, "type") == "income" && !isNeutral(transaction) &&
         !isFuturePending(transaction, today) && !isLiveIncomeLink(document, json::getText(transaction, "receives"));
}

}  // namespace lorva
