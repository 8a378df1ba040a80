/*
 * Works out what a bill costs in a month: a numeric override for that month, else the
 * price-history entry in force, else the flat `amount`. Also places the month within the bill's
 * loyalty period. Months are compared as text throughout.
 */
#include "engine/plan/bill_amounts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva {

double priceFor(const json::value& bill, std::string_view month) {
  const json::array& history = json::getArray(bill, "priceHistory");
  const json::value* chosen = nullptr;    // latest entry not after the month
  const json::value* earliest = nullptr;  // used when every entry is later
  for (const json::value& entry : history) {
    if (!entry.is_object()) continue;
    std::string_view from = json::getText(entry, "from");
    if (!earliest || from < json::getText(*earliest, "from")) earliest = &entry;
    // Sorted by `from` (stable): among equal months the later entry in the list wins.
    if (from <= month && (!chosen || from >= json::getText(*chosen, "from"))) chosen = &entry;
  }
  if (!chosen) chosen = earliest;
  if (chosen) return json::getNumber(*chosen, "amount");
  return json::getNumber(bill, "amount");
}

double billAmountFor(const json::value& bill, std::string_view month) {
  const json::value* override = json::field(json::getObject(bill, "overrides"), month);
  // An override that is present but not a number is ignored.
  if (override && json::isNumber(*override)) return json::toNumber(*override);
  return priceFor(bill, month);
}

std::optional<LoyaltyStatus> loyaltyStatus(const json::value& bill, std::string_view month) {
  double months = json::getNumber(bill, "loyaltyMonths");
  if (!std::isfinite(months) || months < 1) return std::nullopt;
  LoyaltyStatus s;
  s.from = json::hasText(bill, "loyaltyFrom") ? json::getString(bill, "loyaltyFrom") : json::getString(bill, "start");
  if (!isMonthText(s.from)) return std::nullopt;
  // Example: loyaltyMonths 12 starting at month F makes `last` F plus 11 months. In `last` itself,
  // left is 1; the month after gives 0 and done.
  s.last = addMonths(s.from, static_cast<int>(mathRound(months)) - 1);
  s.left = std::max(0, monthsBetween(month, s.last) + 1);
  s.done = s.left == 0;
  return s;
}

json::value toJson(const LoyaltyStatus& s) {
  return json::object{{"from", s.from}, {"last", s.last}, {"left", s.left}, {"done", s.done}};
}

}  // namespace lorva
