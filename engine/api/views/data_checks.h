// The data check ("Conferência dos dados"): what the banks report against what the program sums, and
// repetitions that look like mistakes. Each result is {key, status ("ok", "diff", "warn"), label
// ("Confere", "Não bate", "Confira"), title, text (segments), route (may be absent)}. Store thread only.
#pragma once

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {
class Engine;
}

namespace lorva::views {

// In order: card invoices the bank closed lately, the installment total (with purchases), repeated
// transactions of the last 90 days.
json::array dataChecks(Engine& engine, MonthPlan& plan);

// The page: {checks, summary, toCheck (count)}.
json::value dataCheckView(Engine& engine, MonthPlan& plan);

}  // namespace lorva::views
