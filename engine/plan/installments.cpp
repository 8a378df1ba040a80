/*
 * Works out each installment's amount and dates for a purchase and sums up how far it is paid.
 * Amounts come from installmentCount, installmentValue and purchaseTotal; charge dates come from
 * `firstDue` and `dueDay`, while due dates and the card's bank state come from the PlanBook.
 * progressOf is the shared loop: purchaseProgress passes it the `paid` list alone,
 * purchaseProgressChecked passes the bank's verdicts with `paid` as fallback.
 */
#include "engine/plan/installments.h"

#include <cmath>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva {
namespace {

// Only whole numbers from 0 to count − 1 are kept and duplicates collapse: [0, 1.5, 3, 0] with
// count 3 gives {0}.
std::set<int> paidIndexes(const json::object& purchase, int count) {
  std::set<int> out;
  for (const json::value& v : json::getArray(purchase, "paid")) {
    if (!json::isNumber(v)) continue;
    double d = json::toNumber(v);
    if (d == std::floor(d) && d >= 0 && d < count) out.insert(static_cast<int>(d));
  }
  return out;
}

const json::value* installmentAmountField(const json::object& purchase) {
  const json::value* v = json::field(purchase, "installmentAmount");
  // A NaN or infinite amount counts as unset, so the even split of `total` is used instead.
  return v && json::isNumber(*v) && std::isfinite(json::toNumber(*v)) ? v : nullptr;
}

// nextIndex is the first unpaid installment. paidValue is the total less what remains, so it
// absorbs any rounding difference. count is at least 1, so dueOf(count − 1) always has an
// installment, and dueOf may throw.
PurchaseProgress progressOf(const json::object& purchase, const std::function<bool(int)>& isPaid,
                            const std::function<std::string(int)>& dueOf) {
  int count = installmentCount(purchase);
  PurchaseProgress p;
  double remainingValue = 0;
  for (int i = 0; i < count; ++i) {
    if (isPaid(i)) {
      ++p.paidCount;
    } else {
      if (!p.nextIndex) p.nextIndex = i;
      remainingValue += installmentValue(purchase, i);
    }
  }
  p.remaining = count - p.paidCount;
  if (p.nextIndex) p.nextDue = dueOf(*p.nextIndex);
  p.lastDue = dueOf(count - 1);
  p.remainingValue = roundCents(remainingValue);
  p.paidValue = roundCents(purchaseTotal(purchase) - remainingValue);
  return p;
}

}  // namespace

int installmentCount(const json::object& purchase) {
  double c = json::getNumber(purchase, "count", 1);
  // NaN, infinite or below 1 gives 1; 2.5 rounds to 3, and the cap of 1e6 bounds every loop over
  // installments.
  if (!std::isfinite(c) || c < 1) return 1;
  return static_cast<int>(std::min(1e6, mathRound(c)));
}

double installmentValue(const json::object& purchase, int i) {
  if (const json::value* amount = installmentAmountField(purchase)) return json::toNumber(*amount);
  int count = installmentCount(purchase);
  double total = json::getNumber(purchase, "total");
  if (!std::isfinite(total)) total = 0;
  // Example: total 100.00 over 3 gives 10000 cents, base 3333, and the last gets 10000 − 6666 =
  // 3334, so 33.33, 33.33, 33.34.
  double cents = mathRound(total * 100);
  double base = std::floor(cents / count);
  double mine = i == count - 1 ? cents - base * (count - 1) : base;
  return mine / 100;
}

double purchaseTotal(const json::object& purchase) {
  if (const json::value* amount = installmentAmountField(purchase))
    return roundCents(json::toNumber(*amount) * installmentCount(purchase));
  return json::getNumber(purchase, "total");
}

std::string installmentChargeDate(const json::object& purchase, int i) {
  std::string firstDue = json::getString(purchase, "firstDue");
  const json::value* dueDay = json::field(purchase, "dueDay");
  // With a numeric dueDay only firstDue's month is used, so firstDue is checked first; the day is
  // then placed in the i-th month after it.
  if (dueDay && json::isNumber(*dueDay)) {
    requireDate(firstDue);
    return dateInMonth(addMonths(monthOf(firstDue), i), json::toNumber(*dueDay));
  }
  return addMonthsToDate(firstDue, i);
}

std::string installmentDueDate(const json::object& purchase, int i, PlanBook& book) {
  return book.installmentDueDate(purchase, i);
}

bool hasStatementLinks(const json::object& purchase, PlanBook& book) { return book.hasStatementLinks(purchase); }

json::value progressToJson(const PurchaseProgress& p) {
  json::object out{{"paidCount", p.paidCount}, {"remaining", p.remaining}};
  out["nextIndex"] = p.nextIndex ? json::value(*p.nextIndex) : json::value(nullptr);
  out["nextDue"] = p.nextDue ? json::value(*p.nextDue) : json::value(nullptr);
  out["lastDue"] = p.lastDue;
  out["remainingValue"] = p.remainingValue;
  out["paidValue"] = p.paidValue;
  return out;
}

PurchaseProgress purchaseProgress(const json::object& purchase, PlanBook* book) {
  std::set<int> paid = paidIndexes(purchase, installmentCount(purchase));
  return progressOf(
      purchase, [&](int i) { return paid.count(i) > 0; },
      [&](int i) { return book ? installmentDueDate(purchase, i, *book) : installmentChargeDate(purchase, i); });
}

std::vector<std::optional<bool>> bankInstallmentPaid(const json::object& purchase, PlanBook& book) {
  int count = installmentCount(purchase);
  std::vector<std::optional<bool>> verdicts(static_cast<size_t>(count));
  const json::object* card = book.cardOf(purchase);
  // Every verdict stays empty unless the card is linked and has both a cycle and an open due date.
  if (!card || !book.isLinked(*card)) return verdicts;
  const CardCycle* cycle = book.cycle(*card);
  std::optional<std::string> open = book.openDue(*card);
  if (!cycle || !open) return verdicts;
  std::string first;
  // `first` is the earliest bill due date in the cycle, or the next bill's when there are no
  // bills.
  for (const BankBill& b : cycle->bills)
    if (first.empty() || b.dueDate < first) first = b.dueDate;
  if (first.empty() && cycle->next) first = cycle->next->dueDate;
  for (int i = 0; i < count; ++i) {
    std::string due = installmentDueDate(purchase, i, book);
    // Installments after the open invoice have no verdict; those before the bank's first bill
    // count as paid.
    if (due > *open) continue;
    if (due < first) {
      verdicts[static_cast<size_t>(i)] = true;
      continue;
    }
    verdicts[static_cast<size_t>(i)] = book.bankInvoiceStatus(*card, due);
  }
  return verdicts;
}

PurchaseProgress purchaseProgressChecked(const json::object& purchase, PlanBook& book) {
  std::set<int> paid = paidIndexes(purchase, installmentCount(purchase));
  std::vector<std::optional<bool>> bank = bankInstallmentPaid(purchase, book);
  return progressOf(
      purchase,
      [&](int i) {
        const std::optional<bool>& verdict = bank[static_cast<size_t>(i)];
        // The bank's verdict wins over `paid` even when it says not paid.
        return verdict ? *verdict : paid.count(i) > 0;
      },
      [&](int i) { return installmentDueDate(purchase, i, book); });
}

}  // namespace lorva
