/*
 * Undoes the payable and income links held by neutral transactions, except that a card payment
 * keeps its link to a "c-fatura" bill or purchase. One pass over the PassTransactions reading
 * collects the links to undo. Each record is then edited through the EditLog, and its entry is
 * refreshed so later steps see the edit.
 */
#include "engine/reconcile/neutral_links.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/capture/payment_links.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

// "kind:{refId}:{tail}" → {refId, tail}.
std::pair<std::string, std::string> refAndTail(std::string_view key) {
  // With fewer than two colons, an empty pair results. For example, "inst:p7:3" gives {"p7", "3"},
  // and "a:b:c:d" gives {"b:c", "d"}.
  size_t first = key.find(':'), last = key.rfind(':');
  if (first == std::string_view::npos || last == first) return {};
  return {std::string(key.substr(first + 1, last - first - 1)), std::string(key.substr(last + 1))};
}

bool paysInvoice(const json::object& doc, const json::object& tx) {
  if (!isFlagSet(json::value(tx), "cardPayment")) return false;
  std::string_view key = json::getText(tx, "settles");
  // The key's prefix picks the collection holding the payable. Any other prefix means no invoice
  // is paid.
  std::string_view collection = key.starts_with("bill:") ? "bills" : key.starts_with("inst:") ? "purchases" : "";
  if (collection.empty()) return false;
  const json::object* payable = recordIn(doc, collection, refAndTail(key).first);
  return payable && json::getText(*payable, "categoryId") == "c-fatura";
}

}  // namespace

bool dropNeutralLinks(EditLog& log, PassTransactions& txs, const json::value& document) {
  // Synced first, so entries edited by earlier steps are read again before their flags and links
  // are trusted.
  txs.sync(log);
  LiveLinks live(document);  // asked before any edit: its views must not see the document change
  std::vector<std::pair<std::string, PassTx*>> unpay, unreceive;  // ids copied: edits move the views
  for (PassTx& tx : txs.all()) {
    if (!tx.record || !tx.neutral() || tx.id.empty()) continue;
    // A transaction may land in both lists, because its settles and receives links are undone
    // independently.
    if (!tx.settles.empty() && live(tx.settles) && !paysInvoice(log.doc(), *tx.record)) unpay.emplace_back(tx.id, &tx);
    if (!tx.receives.empty() && live(tx.receives)) unreceive.emplace_back(tx.id, &tx);
  }
  for (auto& [id, tx] : unpay) {
    // The copy still holds the settles fields as they were before log.edit is called.
    json::object before = *tx->record;
    unlinkedState(log, before);
    json::object* edited = log.edit("transactions", id);
    for (const char* field : {"settles", "settlesPaid", "settlesAmount"}) json::removeMember(*edited, field);
    // Re-reads the entry so its views point at the edited record.
    txs.refresh(*tx);
  }
  for (auto& [id, entry] : unreceive) {
    json::object* tx = log.edit("transactions", id);
    auto [incomeId, month] = refAndTail(json::getText(*tx, "receives"));
    json::removeMember(*tx, "receives");
    // Uses the income id and month taken from the removed receives key.
    refreshIncomeMonth(log, incomeId, month);
    txs.refresh(*entry);
  }
  return !unpay.empty() || !unreceive.empty();
}

}  // namespace lorva
