// The bills page ("/contas") and a bill's detail sheet. Same rules as views.h: pure over the plan for
// (document revision, month, today, parameters); store thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva::views {

struct BillFilters {
  std::string search;       // matched against the folded name
  std::string category;     // "" any, "none" without category, else a category id
  std::string institution;  // "" any
  std::string method;       // "" any
};

// The page for the month and the kind asked ("?tipo=": one of the expense kinds; anything else is
// "fixed"): the summary (expected per kind and total, the bar), the kind's lists ("monthly", "once",
// "ended") after the filters, each row's facts, the empty state, the link to the kind's transactions.
json::value billsView(MonthPlan& plan, const std::string& month, const std::string& kindAsked,
                      const BillFilters& filters);

// The detail sheet of the bill with that id for the month (a one-month bill shows its own month): the
// amount, the status badge and hint, the rows, and the month's payment action or note. Throws UserError
// when no bill has that id.
json::value billDetailView(MonthPlan& plan, const std::string& id, const std::string& month);

// The status of a bill in month m on day today, first match: "Futuro" (a monthly bill that starts
// later), "Encerrada" (not active), "Paga", "Lembrete", the automatic-charge statuses, "Atrasada",
// "Em aberto". {label, tone ("info"|"muted"|"good"|"warn"|"bad"), hint (or null)}.
json::object billStatus(MonthPlan& plan, const json::value& bill, const std::string& month);

}  // namespace lorva::views
