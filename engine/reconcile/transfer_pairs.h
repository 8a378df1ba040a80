// Money moved between the person's own accounts: an expense out of one institution and an income of the
// same amount into another within two days, both reading as a transfer and naming the same people. Such
// a pair is neither spending nor income. The finder is pure so that every importer detects transfers
// the same way; the pairing writes through an EditLog (store thread).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/pass_transactions.h"

namespace lorva {

// The pairs (expense id, income id) the document's unpaired transactions form, in list order of the
// expenses. Transactions already paired, refused (`notTransfer`), reversed, gone, without an existing
// institution, or already settling a payable or receiving an income are left out. Pure.
std::vector<std::pair<std::string, std::string>> findTransferPairs(const json::object& doc);
// The same over a pass's reading of the document's transactions.
std::vector<std::pair<std::string, std::string>> findTransferPairs(PassTransactions& txs, const json::object& doc);

// Gives each pair found a fresh shared `transfer` id; returns how many pairs were made.
int pairTransfers(EditLog& log, PassTransactions& txs);

}  // namespace lorva
