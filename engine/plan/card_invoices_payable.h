// Card installments gathered into one invoice payable per card and due date, with the card's own
// spending, the bank's verdict and the card-invoice reminder bill it replaces. Same thread rules as
// MonthPlan.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/plan/month_plan.h"

namespace lorva {

// The payables with card installments grouped into card-invoice payables ("card:{id}:{due}"); with a
// month, linked cards get their invoices of that month even without installments. Sorted by due date.
std::vector<Payable> groupCardInvoices(MonthPlan& plan, const std::vector<Payable>& payables,
                                       const std::optional<std::string>& month);

}  // namespace lorva
