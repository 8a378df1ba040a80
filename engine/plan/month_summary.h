// The month's figures: income, payables paid and pending, spending beyond the plan, money put aside
// and the breakdowns by category, group and kind. Same thread rules as MonthPlan.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/payable.h"

namespace lorva {

class MonthPlan;

struct MonthSummary {
  double gross = 0, deductions = 0, net = 0, extraIncome = 0, income = 0;
  double payables = 0, paid = 0, pending = 0, overdue = 0, spent = 0, contributions = 0, expenses = 0, balance = 0;
  std::vector<std::pair<std::string, double>> byCategory;       // largest first; "" for no category
  double essenciais = 0, lazer = 0, futuro = 0;                 // byGroup
  double fixed = 0, essential = 0, nonessential = 0, none = 0;  // byKind
};
json::value toJson(const MonthSummary& s);

// Money put aside in the month, net of withdrawals, not below 0, without what planned "futuro"
// payables already count. Rounded to cents.
double monthContributions(MonthPlan& plan, std::string_view month, const std::vector<Payable>& payables);

// The month's figures from the ungrouped payables of that month.
MonthSummary monthSummary(MonthPlan& plan, std::string_view month, const std::vector<Payable>& payables);

}  // namespace lorva
