/*
 * Scans every pass transaction once, picking the unflagged, unlinked account transactions that are
 * investing expenses or read as reserve moves, then writes `reserve` on each through the log;
 * picking everything before editing keeps the scan clear of the edits.
 */
#include "engine/reconcile/reserve_flags.h"

#include <unordered_map>

#include "engine/core/load_repairs.h"

namespace lorva {
int flagReserves(EditLog& log, PassTransactions& txs) {
  txs.sync(log);
  std::vector<std::pair<std::string, PassTx*>> picked;  // ids copied: an edit moves what the entries view
  std::unordered_map<const std::string*, bool> reads;   // by folded text: statements repeat their texts
  for (PassTx& tx : txs.all()) {
    if (!tx.record || tx.is(PassFlag::reserve) || tx.is(PassFlag::notReserve) || tx.is(PassFlag::transfer) ||
        tx.is(PassFlag::reversal) || tx.is(PassFlag::cardPayment) || tx.is(PassFlag::gone) || !tx.settles.empty() ||
        !tx.receives.empty() || tx.onCard || tx.id.empty())
      continue;
    // The category is checked first, so the text is read only for transactions the category does
    // not settle.
    bool investing = tx.isExpense() && (tx.category == "c-investir" || tx.category == "c-reserva");
    if (!investing) {
      const std::string& folded = txs.folded(tx);
      auto [read, fresh] = reads.try_emplace(&folded);
      if (fresh) read->second = isReserveText(folded);
      investing = read->second;
    }
    if (investing) picked.emplace_back(tx.id, &tx);
  }
  for (auto& [id, tx] : picked) {
    if (json::object* record = log.edit("transactions", id)) (*record)["reserve"] = true;
    // The entry is refreshed after each write, so later steps read the flag.
    txs.refresh(*tx);
  }
  return static_cast<int>(picked.size());
}

}  // namespace lorva
