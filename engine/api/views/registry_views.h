// The registry page's view models ("Contas, cartões e categorias"): the institutions in brand groups
// with each item's line and details, the categories by budget group, and what the institution form
// opens with. Amounts travel as segments ({"m": x} money, {"c": x} compact money). Store thread only
// (they read the plan).
#pragma once

#include <string_view>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva::views {

// {title, subtitle, tabs {institutions, categories}, empty (text or null), groups: [{key, title, mark,
// countText, connected, balance (null or number), negative, sharedLimit (null or {text, on, cards}),
// items: [{id, name, kind, line, details (segments), mark, connected, editLabel, deleteLabel}]}],
// categoryGroups: [{key, title, items: [{id, name, icon, color, group, editLabel, deleteLabel}]}]}.
json::value registryView(MonthPlan& plan);

// What the institution form opens with for `id` (empty: a new one, `newInstitution`): {title, isNew,
// record {id, name, kind, brand, color, icon, logo, limit, closingDay, dueDay}, kinds, brands, connected,
// cardNote, balance {fresh, freshText (segments), outdated (text or null), current (null or number)},
// partners [{value, label}], partner}. Throws UserError for an unknown id.
json::value institutionFormView(MonthPlan& plan, std::string_view id);

}  // namespace lorva::views
