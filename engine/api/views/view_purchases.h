// The purchases page ("/parcelas") and a plan's detail sheet. Pure over the book for (document revision,
// month, today); paid means the bank's word where a linked card has billed the installment, else the
// plan's own marks. Store thread only.
#pragma once

#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/plan/purchase_simulation.h"

namespace lorva::views {

// The page for month m: {month, monthName, total, openCount, tiles, tabs [{owner, label, title, note,
// open [plan cards], finished [rows]}], footNote, cards [{value, label}] for the simulator}. The first tab
// is the user's own cards (owner ""); owners of other people's cards follow in name order.
json::value purchasesView(PlanBook& book, const std::string& month);

// The detail sheet of a plan: {id, name, amount, status {label, tone}, hint, rows, barText, paid, count,
// grid [{i, number, due, value, state ("paid"|"late"|"open"), current, bank, stateText}], bankNote, form}.
// Throws UserError when no plan has that id.
json::value purchaseDetailView(PlanBook& book, const std::string& id, const std::string& month);

// The "Posso parcelar isso?" dialog for the input: the simulation's figures and its texts {title, tone,
// warning, reasons, summary, limit, rows (the first 12 months), more, spending {label, note} or null,
// footnote, draft (the editor's form for "Cadastrar esta compra")}. Nothing is saved.
json::value simulatorView(MonthPlan& plan, const PurchaseInput& input);

}  // namespace lorva::views
