// The payables of a month: bill occurrences, installments, what settles them, planned savings paid by
// a savings move, and envelopes with their spending. Same thread rules as MonthPlan.
#pragma once

#include <string_view>
#include <vector>

#include "engine/plan/month_plan.h"

namespace lorva {

// The payables one bill gives in the month: its occurrences (split by `times`, or the bank invoice's
// figures for a card-invoice bill, then a reminder), none when it is not active then. Their paid state is
// final; settledBy, savings and envelopes are the month's steps. Throws UserError for a malformed month.
std::vector<Payable> billPayables(MonthPlan& plan, const json::value& bill, std::string_view month);

// The month's payables sorted by due date (stable): active bills (occurrences split by `times`,
// card-matched bills as reminders with the bank invoice's figures), installments due in the month
// (indexes k−2..k+1 around the nominal one, with the bank's verdict), settledBy, "futuro" bills paid by
// a savings move of the same amount, envelopes with their spending. Throws UserError for a malformed
// month.
std::vector<Payable> monthPayables(MonthPlan& plan, std::string_view month);

}  // namespace lorva
