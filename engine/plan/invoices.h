// Card invoices as the month plan and the cards page use them: the figures of one invoice, the
// invoice summary, the open statement, the next invoices, and the card's names and payments. All take
// a PlanBook or a MonthPlan over one (one document and one day); only the book's thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"

namespace lorva {

// The figures as the operations answer them: {due, close, start, bank, installments: [{purchase, index,
// amount}], txs, spend, raw, gross, prepaid, net, credit, creditLeft}.
json::value figuresToJson(const InvoiceFigures& f);

// {due, figures, installments (sum), spend, total, amount, left, paid}; nothing when the card has no
// cycle. `paid` is the month view's: the bank's verdict, a prepayment, every installment marked paid,
// or, for a linked card without installments, a paid card-invoice bill of the month that stands for it.
// Throws UserError for a malformed due date.
std::optional<json::value> invoiceSummary(MonthPlan& plan, const json::object& card, const std::string& due);
// {open: {start, close, due, total, gross, prepaid, items, installments} or null, closed: the most recent
// bank invoice by due date or null}.
json::value cardStatement(PlanBook& book, const json::object& card);
// The figures of n consecutive invoices from `skip` months after the open one; empty without a cycle.
std::vector<const InvoiceFigures*> upcomingInvoices(PlanBook& book, const json::object& card, int n = 6, int skip = 0);

// The card's name without its first " · cartão" (any case, accent optional, any spaces around the dot),
// trimmed; the whole name when nothing is left.
std::string cardShortName(const json::value& card);

}  // namespace lorva
