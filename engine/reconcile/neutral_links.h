// A neutral transaction (transfer, reversal, loan, card payment, reserve, gone) counts for nothing, so
// it may not keep a payable paid or an income received either: its live links are undone. A card
// payment keeps its link to a card-invoice bill or purchase (category "c-fatura"): that is what it pays.
// Store thread (through the EditLog).
#pragma once

#include "engine/capture/edit_log.h"
#include "engine/reconcile/pass_transactions.h"

namespace lorva {

// Undoes the payment and income links of neutral transactions; returns whether anything changed.
// `document` is the value whose object the log edits.
bool dropNeutralLinks(EditLog& log, PassTransactions& txs, const json::value& document);

}  // namespace lorva
