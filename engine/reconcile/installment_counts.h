// A statement line tagged "3/12" cannot pay an installment of a 10-installment purchase: a link whose
// transaction's tag names another count than its purchase is undone (the installment is unpaid again)
// and removed. The tag is read tolerantly ("3/12" at the end) only for a transaction on the purchase's
// own card; elsewhere it must hold "(" or "parc". Store thread (through the EditLog).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/capture/edit_log.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// An installment link "inst:{purchaseId}:{index}" read into its parts; nothing for any other text.
struct InstKey {
  std::string purchaseId;
  int index = 0;
};
std::optional<InstKey> readInstKey(std::string_view key);

// Whether the transaction, read for the purchase, reads the tag tolerantly (it is on the purchase's card).
bool onPurchaseCard(const json::object& tx, const json::object& purchase, const ReconcileScope& scope);

// Undoes and removes installment links whose tag count differs from the purchase's; returns whether
// anything changed. Links to a purchase that does not exist are left as they are.
bool dropWrongCountLinks(EditLog& log, PassTransactions& txs, const ReconcileScope& scope);

}  // namespace lorva
