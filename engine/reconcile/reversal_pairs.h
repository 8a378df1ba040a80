// Debits the bank gave back: an account income reading as a reversal ("estorno", "devolução",
// "cancelamento" …) of an expense of the same amount on the same account, 0 to 5 days before it, naming
// the same shop. Both get a shared `reversal` id and neither counts. A `reversal` id left on one
// transaction alone is dropped. Store thread (through the EditLog).
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/capture/edit_log.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// Whether the folded text reads as a reversal (estorn-, cancelad-, cancelament- at a word start;
// reembols, devolu anywhere).
bool hasReversalWords(std::string_view folded);

// The words of a folded text that can name what was reversed: pieces longer than 2 characters without
// digits, leaving out the bank's own words and the words every reversal or payment text carries.
std::unordered_set<std::string> reversalTextWords(std::string_view folded, const std::unordered_set<std::string>& bank);

struct ReversalResult {
  int pairs = 0;  // new pairs
  bool changed = false;
};

// Drops orphan reversal ids, then pairs account reversals. Refused (`notReversal`), transfers,
// reserves, gone and pending transactions are left alone.
ReversalResult pairReversals(EditLog& log, PassTransactions& txs, const ReconcileScope& scope);

}  // namespace lorva
