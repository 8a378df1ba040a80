/*
 * Planning helpers for goals and the emergency reserve. They give the monthly saving a goal needs
 * to meet its deadline and average recent expenses from MonthPlan summaries. They also give the
 * months the reserve should cover, taken from settings or the profile, the reserve that follows,
 * and the index of the emergency goal.
 */
#include "engine/plan/goals.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva {

std::optional<GoalPlan> goalPlan(const json::value& goal, std::string_view currentMonth) {
  std::string_view deadline = json::getText(goal, "deadline");
  if (!isMonthText(deadline) || deadline < currentMonth) return std::nullopt;
  GoalPlan plan;
  plan.months = std::max(1, monthsBetween(currentMonth, deadline) + 1);
  double missing = json::getNumber(goal, "target") - json::getNumber(goal, "saved");
  // A goal already saved past its target gives 0 per month, never a negative amount.
  plan.perMonth = std::max(0.0, roundCents(missing / plan.months));
  return plan;
}

double averageExpenses(MonthPlan& plan, int n) {
  std::string current = monthOf(plan.today());
  double sum = 0;
  int counted = 0;
  // Only past months with expenses above 0 count, so empty months do not drag the average down;
  // the current month is the fallback when no past month counts.
  for (int back = 1; back <= n; ++back) {
    double expenses = plan.summary(addMonths(current, -back)).expenses;
    if (expenses > 0) {
      sum += expenses;
      ++counted;
    }
  }
  if (counted > 0) return roundCents(sum / counted);
  double now = plan.summary(current).expenses;
  return now > 0 ? roundCents(now) : 0;
}

int emergencyMonthsFor(const json::value& document) {
  const json::object& settings = json::getObject(document, "settings");
  const json::value* set = json::field(settings, "emergencyMonths");
  if (set && json::isNumber(*set) && std::isfinite(json::toNumber(*set))) {
    double months = json::toNumber(*set);
    // A stored 6 counts only with `emergencyCustom` set; otherwise it is treated as not chosen and
    // the profile decides.
    if (json::isTrue(settings, "emergencyCustom") || months != 6)
      return static_cast<int>(std::clamp(mathRound(months), 1.0, 24.0));
  }
  const json::object& profile = json::getObject(document, "profile");
  std::string_view type = json::getText(profile, "incomeType");
  int base = 6;
  if (type == "servidor" || type == "estudante") base = 3;
  if (type == "pj" || type == "autonomo" || type == "empresario") base = 12;
  double dependents = json::getNumber(profile, "dependents");
  // Income type "pj" with 2 dependents gives 12 + 2 = 14; 5 dependents are capped at 3 extra
  // months.
  int extra = std::isfinite(dependents) ? static_cast<int>(std::clamp(std::floor(dependents), 0.0, 3.0)) : 0;
  return base + extra;
}

double suggestedReserve(double averageExpenses, int months) { return mathRound(averageExpenses * months); }

// The first goal flagged `emergency` wins, and entries that are not objects are skipped.
std::optional<size_t> emergencyGoalIndex(const json::array& goals) {
  for (size_t i = 0; i < goals.size(); ++i)
    if (goals[i].is_object() && json::isTrue(goals[i], "emergency")) return i;
  return std::nullopt;
}

}  // namespace lorva
