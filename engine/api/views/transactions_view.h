// The transactions page's view models: the month's list with its figures, chips and filters, and one
// transaction's detail sheet. Store thread only (they read the engine's plan).
#pragma once

#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva::views {

// The filters the page applies to the month's list; empty means any.
struct TransactionFilters {
  std::string search;       // folded and trimmed before matching description + " " + category name
  std::string chip;         // "gastos", "entradas", "parcelas", "transferencias" (phone: by kind) or
                            // "saidas", "entrou", "fora" (wide: by the counting rules)
  std::string category;     // a category id, or "none" for the uncategorised
  std::string institution;  // an institution id
  std::string method;       // a payment method key
};

// The month's rows as the page lists them before any filter: {rows: [{id, date, description, …}],
// figures}. Costly; cache it per month.
json::value transactionsBase(MonthPlan& plan, const std::string& month, bool current);
// What the transaction is tied to, for its badge and its "ligado a …" line: {badge, text, key} for a live
// link to a bill month or installment ("Paga") or to an income month ("Renda"); null otherwise.
json::value linkOf(const json::value& doc, const LiveLinks& live, const json::object& tx);
// The page: the base filtered, grouped under date headings, with the filter options and empty texts.
// Throws UserError for an unknown chip.
json::value transactionsView(const json::value& base, const TransactionFilters& filters, const json::array& categories,
                             const json::array& institutions);
// One transaction's detail sheet: {transaction, badge {text, tone, hint}, sign, counts, rows [{label,
// value}]}. Throws UserError when there is no such transaction.
json::value transactionDetail(MonthPlan& plan, const std::string& id);

}  // namespace lorva::views
