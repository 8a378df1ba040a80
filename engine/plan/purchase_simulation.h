// "Posso parcelar?": whether an installment purchase fits in the coming months, judged on the month
// balances with scheduled expenses counted, the routine spending still expected and the card's free
// limit. Nothing is saved. Only the MonthPlan's thread may call it.
#pragma once

#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

struct PurchaseInput {
  std::optional<std::string> date;  // default today
  double count = 1;
  std::optional<std::string> cardId;
  std::optional<double> installment;  // purchases with interest
  double total = 0;
  std::string name;
  bool withSpending = true;
};

// {purchase, installment, total, months [{ym, due, installment, before, after}], verdict ("ok", "tight",
// "already" or "no"), reasons, warning, available, cushion, forecast, noCycle}. Throws UserError for a
// malformed date or an unknown card.
json::value simulatePurchase(MonthPlan& plan, const PurchaseInput& input);

}  // namespace lorva
