/*
 * Works out what is owed. debtsWithBills copies each debt and, where a linked monthly bill spans a
 * valid range of months, recounts the installments left from the bill's unpaid months and lowers
 * the balance. linkedCardDebt keeps, for each limit group, the largest balance a linked card
 * reports. totalDebt adds both of these to the unpaid installments of purchases, using the
 * PlanBook to leave out purchases whose linked card reports a numeric balance.
 */
#include "engine/plan/debts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/core/dates.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/debt_rates.h"
#include "engine/plan/installments.h"

namespace lorva {
namespace {

// The months from the bill's start to its end that it does not mark paid; nothing when the range is
// not two month keys in order (the stored figures are then kept).
std::optional<int> unpaidMonths(const json::object& bill) {
  std::string_view start = json::getText(bill, "start"), end = json::getText(bill, "end");
  if (!isMonthText(start) || !isMonthText(end) || end < start) return std::nullopt;
  const json::object& paid = json::getObject(bill, "paid");
  int unpaid = 0;
  // The loop ends because `end` was checked to be a month key not before `start`. From month 01 to
  // month 03 with 01 paid, the count is 2.
  for (std::string month(start); month <= end; month = addMonths(month, 1))
    if (!json::hasText(paid, month)) ++unpaid;
  return unpaid;
}

// Whole cents of a purchase's installments not marked paid: the same figure as purchaseProgress's
// remainingValue, without reading due dates, so a malformed date elsewhere cannot hide a debt.
double remainingValue(const json::object& purchase) {
  int count = installmentCount(purchase);
  std::set<int> paid;
  for (const json::value& v : json::getArray(purchase, "paid"))
    if (json::isNumber(v) && json::toNumber(v) == std::floor(json::toNumber(v)) && std::abs(json::toNumber(v)) < 1e9)
      paid.insert(static_cast<int>(json::toNumber(v)));
  double sum = 0;
  for (int i = 0; i < count; ++i)
    if (!paid.count(i)) sum += installmentValue(purchase, i);
  return roundCents(sum);
}

}  // namespace

json::array debtsWithBills(const json::value& document) {
  json::array out;
  for (const json::value& v : json::getArray(document, "debts")) {
    // The debt is pushed before the checks, so any debt skipped by them is returned as stored.
    out.push_back(v);
    if (!v.is_object() || json::hasText(v, "externalId") || !json::hasText(v, "billId") || json::isTrue(v, "billOff"))
      continue;
    const json::object* bill = findRecord(document, "bills", json::getText(v, "billId"));
    if (!bill || json::getText(*bill, "recurrence") != "monthly") continue;
    std::optional<int> unpaid = unpaidMonths(*bill);
    if (!unpaid) continue;
    // Edits go to the copy just pushed; the document itself is never changed.
    json::object& debt = out.back().get_object();
    if (*unpaid == 0) {
      debt["installmentsLeft"] = 0;
      debt["balance"] = 0;
      continue;
    }
    std::optional<ImpliedPlan> plan = installmentPlanRate(v);
    // A debt whose figures imply no plan is left as stored, as is one whose bill shows as many
    // unpaid months as the stored count or more.
    if (!plan || *unpaid >= plan->left) continue;
    debt["installmentsLeft"] = *unpaid;
    // At rate 0 with a payment of 100 and 3 unpaid months, the worth is 300, so a stored balance
    // of 500 becomes 300.
    double worth = presentValue(plan->payment, plan->rate, *unpaid);
    debt["balance"] = roundCents(std::min(json::getNumber(v, "balance"), worth));
  }
  return out;
}

double linkedCardDebt(const json::value& document) {
  std::map<std::string, double> largest;
  for (const json::value& inst : json::getArray(document, "institutions")) {
    if (json::getText(inst, "kind") != "card" || !json::hasText(inst, "externalId")) continue;
    const json::value* balance = json::field(inst, "balance");
    if (!balance || !json::isNumber(*balance) || !(json::toNumber(*balance) > 0)) continue;
    std::string group(json::hasText(inst, "limitGroup") ? json::getText(inst, "limitGroup")
                                                        : json::getText(inst, "id"));
    // Two cards in one group reporting 800 and 1200 add only 1200; a card without `limitGroup` is
    // keyed by its own id.
    double& kept = largest[group];
    kept = std::max(kept, json::toNumber(*balance));
  }
  double sum = 0;
  for (const auto& [group, balance] : largest) sum += balance;
  return roundCents(sum);
}

double totalDebt(PlanBook& book) {
  const json::value& document = book.document();
  double sum = 0;
  for (const json::value& debt : debtsWithBills(document)) sum += json::getNumber(debt, "balance");
  for (const json::value& p : json::getArray(document, "purchases")) {
    if (!p.is_object()) continue;
    const json::object* card = book.cardOf(p.get_object());
    const json::value* reported = card ? json::field(*card, "balance") : nullptr;
    // A purchase is left out only when its card is linked and reports a numeric balance; a card
    // reporting 0 still counts, yet linkedCardDebt adds nothing for it.
    if (card && book.isLinked(*card) && reported && json::isNumber(*reported)) continue;
    sum += remainingValue(p.get_object());
  }
  return roundCents(sum + linkedCardDebt(document));
}

}  // namespace lorva
