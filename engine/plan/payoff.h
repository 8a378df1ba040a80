// The payoff simulation of the debts page: month by month, interest accrues, every debt gets its
// payment, and (with rollover) what the household can pay beyond the minimums, plus the payments of
// debts already paid off, goes to one debt at a time in the chosen order. Pure; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

enum class PayoffStrategy {
  avalanche,  // highest rate first
  snowball,   // smallest balance first
};

struct PayoffStep {
  int month = 0;
  double balance = 0;  // every debt's balance, to the cent
};
struct PaidOff {
  std::string name;
  int month = 0;
};
struct PayoffResult {
  int months = 0;
  double totalInterest = 0;        // to the cent
  double totalPaid = 0;            // to the cent
  std::vector<PayoffStep> series;  // from month 0
  std::vector<PaidOff> payoffOrder;
  bool feasible = true;
};
json::value payoffToJson(const PayoffResult& r);

// Simulates the debts with a balance above 0 (each at its implied plan's rate, else `monthlyRate` ÷ 100,
// paying `minPayment`), with `extra` a month on top. Stops when all are paid, after 600 months, or after
// 12 months in a row in which the total did not fall and no debt was paid off (then not feasible).
// Without rollover each debt only ever gets its own payment. Never fails.
PayoffResult payoffPlan(const json::array& debts, PayoffStrategy strategy, double extra, bool rollover = true);

}  // namespace lorva
