// Charges a card gave back: a card income reading as a reversal ("estorno", "devolução",
// "cancelamento" …) is paired with the charge it refunds, or with every installment of the purchase it
// refunds, under one shared `reversal` id; installments the bank only announced so far (`pending`) join
// the pair of an earlier installment of the same purchase. Refused (`notReversal`), transfers, gone
// transactions, income links and live payment links are left alone. Store thread (through the EditLog).
#pragma once

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// Pairs card reversals, then lets announced installments join their purchase's pair; returns the
// number of pairs made under a new id. `document` is the value whose object the log edits.
int pairCardReversals(EditLog& log, PassTransactions& txs, const json::value& document, const ReconcileScope& scope);

}  // namespace lorva
