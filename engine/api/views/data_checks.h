// The data check ("Conferência dos dados"): what the banks report against what the program sums, and
// repetitions that look like mistakes. Each result is {key, status ("ok", "diff", "warn"), label
// ("Confere", "Não bate", "Confira"), title, text (segments), route (may be absent)}. Store thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {
class Engine;
}

namespace lorva::views {

// In order: card invoices the bank closed lately, the installment total (with purchases), repeated
// transactions of the last 90 days, bills paid by hand with their payment unlinked, and the Open
// Finance connections' freshness (only with connections).
json::array dataChecks(Engine& engine, MonthPlan& plan);

// The Open Finance connections (settings.openFinance.items) whose bank update (`bankUpdatedAt`) is more
// than 36 hours before `nowMs`, as one sentence with their names and the largest age in days; nothing
// when none is.
std::optional<std::string> staleConnectionsText(const json::value& document, std::int64_t nowMs);

// The page: {checks, summary, toCheck (count)}.
json::value dataCheckView(Engine& engine, MonthPlan& plan);

}  // namespace lorva::views
