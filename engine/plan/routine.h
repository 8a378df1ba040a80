// Routine (day-to-day) spending: what a month spent beyond its fixed bills, estimated from the
// previous months and reserved for the rest of the current one. Every function takes a MonthPlan
// (one document and one day); only its thread may call it. A malformed month throws UserError.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

// The month's spending transactions (not transfers, not in a category with an envelope) that no fixed
// bill of `billsMonth` claims (same category, within 2 % of the bill, or 0.6–1.6× it and sharing a
// significant name word), summed to the cent, on the document with scheduled expenses counted.
double routineSpending(MonthPlan& plan, std::string_view month, std::string_view billsMonth);
inline double routineSpending(MonthPlan& plan, std::string_view month) { return routineSpending(plan, month, month); }

struct RoutineAverage {
  double monthly = 0;
  int months = 0;
};
json::value toJson(const RoutineAverage& a);
// The routine spending of each of the three months before `reference` that has any transaction
// (against the fixed bills of `month`), averaged to the cent; 0 with months 0 when none has any.
RoutineAverage routineAverage(MonthPlan& plan, std::string_view month, std::string_view reference);

struct MonthOutlook {
  double left = 0, ahead = 0, forecast = 0;
};
json::value toJson(const MonthOutlook& o);
// ahead: the average routine spending still expected this month (0 for past months); left: the
// month's balance with scheduled expenses counted, less ahead; forecast: the average.
MonthOutlook monthOutlook(MonthPlan& plan, std::string_view month);

// The current month's cash result less the routine spending still expected (average − spent so far,
// not below 0; 0 without withSpending); with a low point, the smaller of that and the low value less
// the share of the expected spending that falls before it. Nothing for another month or without a cash
// forecast.
std::optional<double> cashMonthResult(MonthPlan& plan, std::string_view month, bool withSpending = true);

}  // namespace lorva
