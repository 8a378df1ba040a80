// The one way every list shows a payable (home, month, calendar, and the pages to come): names, amount,
// due day, status, subtitle, the mark-paid button and the mark (bank badge or icon). Pure over the
// plan's document and today; store thread only (it reads the plan).
#pragma once

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/payable.h"

namespace lorva::views {

// {key, source, refId, name, amount (effective), dueDate (null without a fixed day), day (null or day
// number), noDue, reminder, envelope, paid, paidBy, hint, progress, canMark, markLabel, markAria,
// canUnmark (paid by the person's own mark), unmarkAria, bankWatched, status {kind, days, text, alert}, subtitle,
// kindLabel, typeLabel, dayLabel, dueDayText, detail, href, mark {kind "bank"|"icon", short, color, text, icon}}.
json::object payableView(MonthPlan& plan, const Payable& p);

// The status alone: kind "paid" | "reminder" | "auto" | "none" (no fixed day) | "due"; days to the
// due date; text ("Paga", "lembrete", "automático", "sem dia fixo", "hoje", "amanhã", "venceu ontem",
// "venceu há n dias", "em n dias"); alert when the text starts with "venceu".
json::object payableStatus(const Payable& p, std::string_view today);

// The mark of a record that has a category and an institution (a payable, an income's account).
json::object markOf(const json::value& document, std::string_view institutionId, std::string_view categoryId,
                    std::string_view icon, std::string_view color);

// The category's name in the document, or "" when it has none.
std::string categoryName(const json::value& document, std::string_view categoryId);

}  // namespace lorva::views
