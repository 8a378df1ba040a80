// Repairs of links that earlier versions left wrong, each run once per document and then remembered in
// `settings.repairs` (a restored or synchronised document brings its own list):
// - "card-relink": installments of a purchase on a card connected to the bank, released from the
//   charge that paid them, are linked to that charge again. It needs a connected card whose invoice
//   cycle is known, and counts as done only once it could run.
// - "installment-number" (`fixInstallmentLinks`): a charge tagged "4/10" that settles the 3rd installment
//   of a 10-installment purchase moves to the 4th, with the purchase's paid list.
// Store thread: transactions and purchases through the EditLog, the settings in place.
#pragma once

#include <string_view>
#include <unordered_set>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// Moves installment links to the installment their tag names, unless the transaction refused that
// installment (`notSettles`) or two transactions would then settle one installment; returns whether
// anything changed.
bool fixInstallmentLinks(EditLog& log, const ReconcileScope& scope);

// Links released installments back to their card charges; returns whether anything changed. Only
// purchases and charges on a connected card with a known cycle are touched.
bool relinkCardInstallments(EditLog& log);

// The ids of the cards connected to the bank (`externalId`) whose invoice cycle is known (views into
// the document).
std::unordered_set<std::string_view> connectedCardsWithCycle(const json::object& doc);

// Runs each repair not yet in `settings.repairs` whose precondition holds and records it there; returns
// whether the settings changed. A document whose settings are not an object is left alone.
bool runOneTimeRepairs(EditLog& log, json::object& doc, const ReconcileScope& scope);

}  // namespace lorva
