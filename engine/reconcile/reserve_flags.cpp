#include "engine/reconcile/reserve_flags.h"

#include <unordered_map>

#include "engine/core/load_repairs.h"

namespace lorva {
int flagReserves(EditLog& log, PassTransactions& txs) {
  txs.sync(log);
  std::vector<std::string> ids;
  std::unordered_map<const std::string*, bool> reads;  // by folded text: statements repeat their texts
  for (PassTx& tx : txs.all()) {
    if (!tx.record || tx.is(PassFlag::reserve) || tx.is(PassFlag::notReserve) || tx.is(PassFlag::transfer) ||
        tx.is(PassFlag::reversal) || tx.is(PassFlag::cardPayment) || tx.is(PassFlag::gone) || !tx.settles.empty() ||
        !tx.receives.empty() || tx.onCard || tx.id.empty())
      continue;
    bool investing = tx.isExpense() && (tx.category == "c-investir" || tx.category == "c-reserva");
    if (!investing) {
      const std::string& folded = txs.folded(tx);
      auto [read, fresh] = reads.try_emplace(&folded);
      if (fresh) read->second = isReserveText(folded);
      investing = read->second;
    }
    if (investing) ids.emplace_back(tx.id);
  }
  for (const std::string& id : ids) {
    if (json::object* tx = log.edit("transactions", id)) (*tx)["reserve"] = true;
    txs.refresh(std::string_view(id));
  }
  return static_cast<int>(ids.size());
}

}  // namespace lorva
