// Money moved into or out of savings in a month, as the month plan pairs it with planned "futuro"
// payables. Internal to the month plan; same thread rules as MonthPlan.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/plan/month_plan.h"

namespace lorva {

struct SavingsMove {
  double amount = 0;
  bool fromTransaction = false;  // a reserve transaction rather than an investment contribution
  bool income = false;           // a withdrawal from savings (reserve income)
};

// The month's investment contributions (each its own move, in list order), then its reserve
// transactions (not `transfer`, not `gone`, not paired with a contribution by reserveMatches), expenses
// and incomes, in list order.
std::vector<SavingsMove> savingsMoves(MonthPlan& plan, std::string_view month);

// Reserve expense transactions paired with an investment contribution of the same amount at most 3
// days away (closest pairs first): the paired transaction ids.
std::unordered_set<std::string> reserveMatches(const json::value& document);
// The same over transactions already read.
std::unordered_set<std::string> reserveMatches(const json::value& document, const TransactionIndex& transactions);

// Whether the payable is a planned saving: not a reminder, not an envelope, category in group "futuro".
bool isPlannedSaving(MonthPlan& plan, const Payable& p);

// Two amounts are the same within a cent (a hair of tolerance for binary fractions).
inline bool sameAmount(double a, double b) { return (a > b ? a - b : b - a) <= 0.01 + 1e-9; }

}  // namespace lorva
