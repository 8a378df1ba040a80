/*
 * Runs the month-by-month debt payoff simulation and turns its result into JSON. payoffPlan loads
 * each debt with a positive balance into an Open record and adds every minimum payment to the
 * extra to form one fixed monthly budget. Each month it applies interest, then each debt's own
 * payment, then (with rollover) whatever budget is left in strategy order, and then settles
 * balances at or below half a cent. It records a rounded total per month and the first month each
 * debt settled. A stall counter, the month cap or a zero budget can end the run early.
 */
#include "engine/plan/payoff.h"

#include <algorithm>
#include <cmath>

#include "engine/core/money.h"
#include "engine/plan/debt_rates.h"

namespace lorva {
namespace {

constexpr double kSettled = 0.005;  // a balance at or below half a cent is paid off
// Upper bound on simulated months (50 years), so a budget that never clears the debts still ends.
constexpr int kMaxMonths = 600;
// Consecutive months without the total falling by more than kSettled and without a new payoff
// before the loop gives up.
constexpr int kMaxStalled = 12;

// Working copy of one debt: balance moves with interest and payments, and done makes sure its
// payoff month is recorded only once.
struct Open {
  std::string name;
  double balance = 0, rate = 0, payment = 0;
  bool done = false;
};

// NaN or infinite inputs count as 0, so one bad field cannot spread into the budget or balances.
double finite(double x) { return std::isfinite(x) ? x : 0; }

double totalOf(const std::vector<Open>& debts) {
  double sum = 0;
  for (const Open& d : debts) sum += std::max(0.0, d.balance);
  return sum;
}

}  // namespace

json::value payoffToJson(const PayoffResult& r) {
  json::array series, order;
  for (const PayoffStep& s : r.series) series.push_back(json::object{{"month", s.month}, {"balance", s.balance}});
  for (const PaidOff& p : r.payoffOrder) order.push_back(json::object{{"name", p.name}, {"month", p.month}});
  return json::object{{"months", r.months},          {"totalInterest", r.totalInterest}, {"totalPaid", r.totalPaid},
                      {"series", std::move(series)}, {"payoffOrder", std::move(order)},  {"feasible", r.feasible}};
}

PayoffResult payoffPlan(const json::array& debts, PayoffStrategy strategy, double extra, bool rollover) {
  std::vector<Open> open;
  // The budget starts from the extra and grows by each debt's minimum below. It stays fixed for
  // the whole run, so with rollover a settled debt's minimum keeps flowing to the others.
  double budget = finite(extra);
  for (const json::value& v : debts) {
    double balance = finite(json::getNumber(v, "balance"));
    if (!(balance > 0)) continue;
    std::optional<ImpliedPlan> plan = installmentPlanRate(v);
    // Rate is a monthly fraction: 2.5 in monthlyRate becomes 0.025, unless an implied installment
    // plan supplies its own rate.
    Open d{json::getString(v, "name"), balance, plan ? plan->rate : finite(json::getNumber(v, "monthlyRate")) / 100,
           std::max(0.0, finite(json::getNumber(v, "minPayment")))};
    budget += d.payment;
    open.push_back(std::move(d));
  }
  PayoffResult r;
  r.series.push_back({0, roundCents(totalOf(open))});
  // Without rollover, a debt with no payment of its own can never shrink, so it does not keep the
  // loop alive; it still counts against feasible.
  auto unfinished = [&] {
    return std::any_of(open.begin(), open.end(),
                       [&](const Open& d) { return d.balance > kSettled && (rollover || d.payment > 0); });
  };
  double interest = 0, paidOut = 0;
  int stalled = 0;
  while (unfinished() && r.months < kMaxMonths && budget > 0) {
    ++r.months;
    double before = totalOf(open);
    size_t paidOffBefore = r.payoffOrder.size();
    for (Open& d : open) {
      if (!(d.balance > 0)) continue;
      // Interest compounds on the balance before any payment: 1000 at 0.02 grows by 20 to 1020.
      double grown = d.balance * d.rate;
      d.balance += grown;
      interest += grown;
    }
    double left = budget;
    auto pay = [&](Open& d, double amount) {
      amount = std::max(0.0, amount);
      d.balance -= amount;
      left -= amount;
      paidOut += amount;
    };
    // Each debt takes at most its payment, its balance and what is left, in document order, so a
    // short budget starves the later debts.
    for (Open& d : open) pay(d, std::min({d.payment, d.balance, left}));
    if (rollover) {
      std::vector<Open*> order;
      for (Open& d : open)
        if (d.balance > kSettled) order.push_back(&d);
      // Avalanche puts the highest rate first and snowball the smallest balance first; stable_sort
      // keeps document order among ties.
      std::stable_sort(order.begin(), order.end(), [&](const Open* a, const Open* b) {
        return strategy == PayoffStrategy::avalanche ? a->rate > b->rate : a->balance < b->balance;
      });
      // Each debt in order takes all it can, so the extra goes to the first debts until left
      // reaches 0.
      for (Open* d : order) pay(*d, std::min(d->balance, left));
    }
    for (Open& d : open) {
      if (d.balance > kSettled) continue;
      d.balance = 0;
      if (!d.done) r.payoffOrder.push_back({d.name, r.months});
      d.done = true;
    }
    double after = totalOf(open);
    r.series.push_back({r.months, roundCents(after)});
    // Progress means a drop above half a cent or a new payoff. When interest equals the payments,
    // the counter keeps rising until 12 ends the run.
    stalled = before - after > kSettled || r.payoffOrder.size() != paidOffBefore ? 0 : stalled + 1;
    if (stalled >= kMaxStalled) break;
  }
  // A run ended by a stall, the month cap or a zero budget with debt still left reports not
  // feasible.
  r.feasible = std::none_of(open.begin(), open.end(), [](const Open& d) { return d.balance > kSettled; });
  r.totalInterest = roundCents(interest);
  r.totalPaid = roundCents(paidOut);
  return r;
}

}  // namespace lorva
