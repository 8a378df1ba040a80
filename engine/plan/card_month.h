// A card's month as the cards page and the limit estimates read it: what its purchases still commit,
// its invoice of the month and the limit in use. Same thread rules as MonthPlan.
#pragma once

#include <string_view>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

struct CardMonthSummary {
  double committed = 0, invoice = 0, invoiceInstallments = 0, invoiceTx = 0, invoiceBills = 0, credits = 0, used = 0;
};
json::value toJson(const CardMonthSummary& s);

// The card's committed remainder, its invoice of the month (installments, statement-window spending,
// bills, credits) and the limit used. The statement window and the closing day are the card's cycle's
// (the one reading of a card's days). Throws UserError when the card does not exist.
CardMonthSummary cardMonthSummary(MonthPlan& plan, std::string_view cardId, std::string_view month);

}  // namespace lorva
