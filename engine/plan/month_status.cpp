/*
 * Derives states and lists from a month plan's payables. payableHint, isBankWatched and
 * awaitingBank judge one payable against today and the document's Open Finance settings.
 * dueAlerts, openPayables and leftToPay read the card-grouped payables the plan caches per month,
 * so they are computed once per month and plan. linkLabel reads a payment-link key back into a
 * label from the bill or purchase it names.
 */
#include "engine/plan/month_status.h"

#include <algorithm>
#include <cmath>

#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/cash_forecast.h"
#include "engine/plan/installments.h"

namespace lorva {

std::optional<std::string> payableHint(const Payable& p, std::string_view today) {
  if (p.paid) return std::nullopt;
  // The "future" check comes before the "auto" one, so a far-ahead automatic payable reads
  // "future".
  if (isFarAhead(p.dueDate, today)) return "future";
  // "auto" holds only while the due date is still ahead; on the due day or later an automatic
  // payable gets no hint. Dates compare as text, which orders YYYY-MM-DD correctly.
  if (!p.isCard() && !p.noDue && isAutoMethod(p.method) && today < p.dueDate) return "auto";
  return std::nullopt;
}

bool isBankWatched(const json::value& document, const Payable& p) {
  // Paid payables, reminders, payables without a fixed day and installments are never watched.
  if (p.paid || p.reminder || p.noDue || (p.source != "bill" && p.source != "card")) return false;
  const json::object* institution = findRecord(document, "institutions", p.institutionId);
  std::string_view itemId = institution ? json::getText(*institution, "itemId") : std::string_view();
  // An unknown institution or one without an `itemId` is not watched.
  if (itemId.empty()) return false;
  const json::array& connections =
      json::getArray(json::getObject(json::getObject(document, "settings"), "openFinance"), "items");
  // The connection must still be among `settings.openFinance.items`, so removing it ends the
  // watch.
  for (const json::value& connection : connections)
    if (json::getText(connection, "id") == itemId) return true;
  return false;
}

bool awaitingBank(const json::value& document, const Payable& p, std::string_view today) {
  return isBankWatched(document, p) && today <= p.dueDate;
}

std::vector<DueAlert> dueAlerts(MonthPlan& plan) {
  // The window starts at 0 and takes the largest finite number in `alertDays`, so an empty or
  // all-negative array gives 0. Only a missing or non-array `alertDays` gives 7.
  double window = 0;
  const json::value* days = json::field(json::getObject(plan.document(), "settings"), "alertDays");
  if (days && days->is_array()) {
    for (const json::value& d : days->get_array())
      if (json::isNumber(d) && std::isfinite(json::toNumber(d))) window = std::max(window, json::toNumber(d));
  } else {
    window = 7;
  }
  const std::string& today = plan.today();
  std::string current = monthOf(today);
  std::vector<DueAlert> out;
  // Seven months in all: five before the current one, the current one and the next.
  for (int m = -5; m <= 1; ++m) {
    for (const Payable& p : plan.grouped(addMonths(current, m))) {
      // A payable without a fixed day (an envelope, a reminder of the month) has no day to warn about.
      if (p.paid || p.noDue) continue;
      int d = daysBetween(today, p.dueDate);
      if (d > window) continue;
      // For example, d = −2 is "overdue", 0 is "today", 2 is "soon" and 5 is "upcoming" when the
      // window reaches 5.
      std::string level = d < 0 ? "overdue" : d == 0 ? "today" : d <= 3 ? "soon" : "upcoming";
      out.push_back({p, d, std::move(level)});
    }
  }
  // Stable, so alerts due the same day keep their month order and the order of the grouped list.
  std::stable_sort(out.begin(), out.end(), [](const DueAlert& a, const DueAlert& b) { return a.days < b.days; });
  return out;
}

std::vector<Payable> openPayables(MonthPlan& plan, std::string_view month) {
  std::vector<Payable> out;
  for (const Payable& p : plan.grouped(std::string(month)))
    if (!p.paid && !(p.source == "bill" && p.reminder)) out.push_back(p);
  return out;
}

double leftToPay(MonthPlan& plan, std::string_view month) {
  if (month == monthOf(plan.today()))
    if (std::optional<CashForecast> forecast = cashForecast(plan, month)) return forecast->due;
  double left = 0;
  for (const Payable& p : openPayables(plan, month))
    left += p.envelope ? std::max(0.0, effectiveAmount(p) - p.spent.value_or(0)) : p.amount;
  return roundCents(left);
}

std::optional<std::string> linkLabel(const json::value& document, std::string_view key) {
  size_t colon = key.rfind(':');
  // `colon > 5` requires a non-empty id between "bill:" and the last colon. Only seven characters
  // after that colon are read as the month, so a "#n" suffix does not matter.
  if (key.starts_with("bill:") && colon > 5) {
    std::string_view id = key.substr(5, colon - 5);
    std::string_view month = key.substr(colon + 1, 7);
    const json::object* bill = findRecord(document, "bills", id);
    // A key whose month cannot be read names nothing.
    if (!bill || !isMonthText(month)) return std::nullopt;
    return json::getString(*bill, "name") + " · " + monthShort(month);
  }
  if (key.starts_with("inst:") && colon > 5) {
    std::string_view id = key.substr(5, colon - 5);
    std::string_view index = key.substr(colon + 1);
    // At most six digits, so stoi cannot overflow. The stored index counts from zero, so the label
    // shows index + 1.
    if (index.empty() || index.size() > 6 ||
        !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    // A purchase the document does not have falls through to nothing.
    if (const json::object* p = findRecord(document, "purchases", id))
      return json::getString(*p, "name") + " · parcela " + std::to_string(std::stoi(std::string(index)) + 1) + "/" +
             std::to_string(installmentCount(*p));
  }
  return std::nullopt;
}

json::value toJson(const DueAlert& a) {
  return json::object{{"payable", toJson(a.payable)}, {"days", a.days}, {"level", a.level}};
}

}  // namespace lorva
