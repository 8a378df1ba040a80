// Savings goals and the emergency reserve: how much a goal needs each month to meet its deadline, the
// household's average expenses, how many months the reserve should cover and the reserve it suggests.
// Goals are counters: nothing here moves money. Pure functions of the plan's document and today; same
// thread rules as MonthPlan. Records are read tolerantly.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

struct GoalPlan {
  int months = 0;       // from the current month to the deadline, both counted (at least 1)
  double perMonth = 0;  // (target − saved) ÷ months, not below 0, to the cent
};
// Nothing without a deadline (a month key) or when the deadline is before currentMonth.
std::optional<GoalPlan> goalPlan(const json::value& goal, std::string_view currentMonth);

// The average of the month summaries' `expenses` over the n months before today's month, counting
// only months above 0; when none is, today's month's expenses when above 0; else 0. To the cent.
double averageExpenses(MonthPlan& plan, int n = 3);

// The months of expenses the reserve should cover: the `emergencyMonths` setting when it is a number
// and either `emergencyCustom` is on or it differs from 6; else by the profile's `incomeType` (clt 6,
// servidor 3, pj 12, autonomo 12, empresario 12, aposentado 6, estudante 3, else 6) plus the
// profile's `dependents` (0 to 3 counted).
int emergencyMonthsFor(const json::value& document);

// average × months, rounded to whole reais.
double suggestedReserve(double averageExpenses, int months);

// The index in `goals` of the emergency reserve: the first goal marked `emergency` (a sync of two
// devices may leave several; the others are ordinary goals). Nothing when none is marked.
std::optional<size_t> emergencyGoalIndex(const json::array& goals);

}  // namespace lorva
