// What was paid towards a card's invoices: the payments the bank reports, the card payments found among
// the account transactions, and the bank's paid verdict.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/plan_book.h"
#include "engine/plan/plan_book_state.h"

namespace lorva {
namespace {

constexpr double kCent = 0.01;

// True when at least one invoice carries a `payments` list. In that case the listed payments, not
// each invoice's own `paid`, are the bank's figure for every invoice of the card.
bool anyListsPayments(const CardCycle& cycle) {
  return std::any_of(cycle.bills.begin(), cycle.bills.end(), [](const BankBill& b) { return b.listsPayments; });
}

// Compares addresses, so `bill` must be a reference into cycle.bills and not a copy. The bills are
// sorted by close date, so back() is the latest.
bool isLatest(const CardCycle& cycle, const BankBill& bill) { return &cycle.bills.back() == &bill; }

// Where a bank invoice's payments start: its close date, or 10 days before its due date.
std::string windowStart(const BankBill& bill) {
  return bill.closeDate.empty() ? addDays(bill.dueDate, -10) : bill.closeDate;
}

}  // namespace

// Sums the card's payments dated after `after` (exclusive) up to `upTo` (inclusive), never later
// than today. The date texts compare as strings.
double PlanBook::pay(const json::object& card, const std::string& after, const std::string& upTo) {
  double sum = 0;
  for (const json::object* tx : cardPayments(card)) {
    std::string_view date = json::getText(*tx, "date");
    if (date > after && date <= upTo && date <= today_) sum += json::getNumber(*tx, "amount");
  }
  return roundCents(sum);
}

// The result is cached in the card's state, keyed by the bill's address. Without a payments list
// on any invoice it is the bill's own `paid`. Otherwise the listed payments of the whole card are
// deduplicated once, then summed over this bill's window.
double PlanBook::bankPaymentsFor(const json::object& card, const BankBill& bill) {
  const CardCycle& cycle = *this->cycle(card);
  CardState& s = state(card);
  auto cached = s.bankPayments.find(&bill);
  if (cached != s.bankPayments.end()) return cached->second;
  double result;
  if (!anyListsPayments(cycle)) {
    result = bill.paid;
  } else {
    if (!s.listedPayments) {
      // Two invoices listing the same payment count it once; one invoice listing it twice, twice.
      std::map<std::pair<std::string, long long>, int> most;
      for (const BankBill& b : cycle.bills) {
        std::map<std::pair<std::string, long long>, int> mine;
        for (const json::value& p : json::getArray(b.record, "payments")) {
          // Keeping only the first ten characters turns a timestamp into its date; entries that do
          // not start with a date are dropped.
          std::string date(json::getText(p, "date").substr(0, 10));
          if (!isDateText(date)) continue;
          ++mine[{date, std::llround(json::getNumber(p, "amount") * 100)}];
        }
        for (const auto& [key, n] : mine) most[key] = std::max(most[key], n);
      }
      // The flat list is built once per card. It is reused by every later invoice, and paidToward
      // dereferences it directly.
      s.listedPayments.emplace();
      for (const auto& [key, n] : most)
        for (int k = 0; k < n; ++k) s.listedPayments->emplace_back(key.first, static_cast<double>(key.second) / 100);
    }
    std::string from = windowStart(bill);
    std::string to = addDays(from, 31);
    // For every invoice but the latest, the window ends at the next invoice's close date
    // (exclusive), so windows of consecutive invoices never overlap.
    for (size_t i = 0; i + 1 < cycle.bills.size(); ++i)
      if (&cycle.bills[i] == &bill) to = cycle.bills[i + 1].closeDate;
    double sum = 0;
    for (const auto& [date, amount] : *s.listedPayments)
      if (date >= from && date < to) sum += amount;
    result = roundCents(sum);
  }
  s.bankPayments[&bill] = result;
  return result;
}

PlanBook::PaidToward PlanBook::paidToward(const json::object& card, const BankBill& bill) {
  const CardCycle& cycle = *this->cycle(card);
  CardState& s = state(card);
  auto cached = s.paidToward.find(&bill);
  if (cached != s.paidToward.end()) return cached->second;
  std::string from = windowStart(bill);
  std::string windowEnd = addDays(bill.dueDate, 12);
  // This call must come before s.listedPayments is dereferenced below, because it is what builds
  // that list.
  double bankPaid = bankPaymentsFor(card, bill);
  std::vector<std::pair<std::string, double>> payments;  // card payments from `from`, up to today
  for (const json::object* tx : cardPayments(card)) {
    std::string date(json::getText(*tx, "date"));
    if (date >= from && date <= today_) payments.emplace_back(date, json::getNumber(*tx, "amount"));
  }
  PaidToward result;
  if (anyListsPayments(cycle)) {
    // Card payments the bank has not listed yet add to what it reports.
    std::vector<bool> used(s.listedPayments->size(), false);
    std::string latestListed;
    for (const auto& [date, amount] : *s.listedPayments) latestListed = std::max(latestListed, date);
    double extra = 0;
    for (const auto& [date, amount] : payments) {
      if (!isLatest(cycle, bill) && date > windowEnd) continue;
      bool matched = false;
      for (size_t k = 0; k < used.size() && !matched; ++k) {
        const auto& [listedDate, listedAmount] = (*s.listedPayments)[k];
        // A listed payment matches a card payment within a cent and within five days. Each listed
        // entry can be used only once, so two equal card payments need two listed entries.
        if (!used[k] && std::abs(listedAmount - amount) <= kCent + 1e-9 && std::abs(daysBetween(listedDate, date)) <= 5)
          used[k] = matched = true;
      }
      // Only unmatched payments newer than every listed one are added; older unmatched ones add
      // nothing.
      if (!matched && date > latestListed) extra += amount;
    }
    result.paid = roundCents(bankPaid + extra);
  } else if (isLatest(cycle, bill)) {
    // One by one: each payment covers what is still owed; the rest pays later invoices.
    double counted = 0, ahead = 0;
    for (const auto& [date, amount] : payments) {
      double owed = std::max(0.0, bill.total - counted);
      // Example: total 500, bankPaid 0, payments of 300 and 400, both after windowEnd. The first
      // counts because bankPaid is below the total and takes 300. The second takes the remaining
      // 200 and sends 200 ahead. The result is paid 500, ahead 200.
      bool counts = date <= windowEnd || bankPaid < bill.total - kCent || amount <= owed + 1;
      double take = counts ? std::min(amount, owed) : 0;
      counted += take;
      ahead += amount - take;
    }
    result.paid = roundCents(std::max(bankPaid, counted));
    result.ahead = roundCents(ahead);
  } else {
    double sum = 0;
    for (const auto& [date, amount] : payments)
      if (date <= windowEnd) sum += amount;
    // An earlier invoice takes every payment up to 12 days past its due date, with no split,
    // unless the bank's figure is larger.
    result.paid = roundCents(std::max(bankPaid, sum));
  }
  s.paidToward[&bill] = result;
  return result;
}

std::optional<bool> PlanBook::bankInvoiceStatus(const json::object& card, const std::string& due) {
  const CardCycle* cycle = this->cycle(card);
  if (!isLinked(card) || !cycle || cycle->bills.empty()) return std::nullopt;
  const json::value* balance = json::field(card, "balance");
  // clear means the card's reported balance is at most a cent.
  bool clear = balance && json::isNumber(*balance) && json::toNumber(*balance) <= kCent;
  const InvoiceFigures* f = figures(card, due);
  if (!f) return std::nullopt;
  if (const BankBill* b = bankInvoiceFor(*cycle, due)) {
    double cardPaid = 0;
    std::string from = windowStart(*b), to = addDays(b->dueDate, 12);
    for (const json::object* tx : cardPayments(card)) {
      std::string_view date = json::getText(*tx, "date");
      if (date >= from && date <= to && date <= today_) cardPaid += json::getNumber(*tx, "amount");
    }
    // Any invoice that is not the latest counts as paid. Card payments are allowed a tolerance of
    // one unit, while the bank's listed payments are allowed one cent.
    return f->inCredit || f->net <= kCent || b->total <= kCent || bankPaymentsFor(card, *b) >= b->total - kCent ||
           roundCents(cardPaid) >= b->total - 1 || !isLatest(*cycle, *b) || clear;
  }
  std::string first = cycle->bills.front().dueDate, latest = cycle->bills.front().dueDate;
  for (const BankBill& b : cycle->bills) {
    first = std::min(first, b.dueDate);
    latest = std::max(latest, b.dueDate);
  }
  // A due with no matching bank invoice gets a verdict only when it falls after every reported
  // invoice. It is then paid when a prepayment leaves nothing, when its raw figure is at most a
  // cent, or when the balance is clear.
  if (due < first || due <= latest) return std::nullopt;
  return (f->prepaid > 0 && f->net == 0) || f->raw <= kCent || clear;
}

}  // namespace lorva
