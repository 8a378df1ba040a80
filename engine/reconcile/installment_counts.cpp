/*
 * Finds installment links that point at a purchase whose installment count differs from the count
 * in the transaction's own tag, and undoes them. All wrong links are gathered first and edited
 * afterwards, because edits move the views. Each one is undone through unlinkedState from a copy
 * of the record, and only then are its link fields removed.
 */
#include "engine/reconcile/installment_counts.h"

#include <charconv>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/capture/payment_links.h"
#include "engine/plan/installment_tag.h"

namespace lorva {

std::optional<InstKey> readInstKey(std::string_view key) {
  size_t last = key.rfind(':');
  // last <= 5 means no id after "inst:". Example: "inst:abc:2" gives last 8, purchase id "abc" and
  // index 2.
  if (!key.starts_with("inst:") || last <= 5) return std::nullopt;
  std::string_view digits = key.substr(last + 1);
  InstKey k{std::string(key.substr(5, last - 5)), 0};
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), k.index);
  // An empty index, a non-number or trailing characters such as "2x" all reject the key.
  if (digits.empty() || err != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return k;
}

bool onPurchaseCard(const json::object& tx, const json::object& purchase, const ReconcileScope& scope) {
  std::string_view card = json::getText(purchase, "institutionId");
  return scope.isCard(card) && json::getText(tx, "institutionId") == card;
}

bool dropWrongCountLinks(EditLog& log, PassTransactions& txs, const ReconcileScope& scope) {
  txs.sync(log);
  std::unordered_map<std::string_view, const json::object*> purchases;
  for (const json::value& v : json::getArray(log.doc(), "purchases"))
    if (v.is_object() && json::hasText(v, "id")) purchases.try_emplace(json::getText(v, "id"), &v.get_object());
  std::vector<std::pair<std::string, PassTx*>> wrong;  // ids copied: edits move the views
  for (PassTx& tx : txs.all()) {
    std::optional<InstKey> link = readInstKey(tx.settles);
    if (!link || tx.id.empty()) continue;
    auto it = purchases.find(link->purchaseId);
    if (it == purchases.end()) continue;
    std::optional<InstallmentTag> tag =
        parseInstallmentTag(tx.description, onPurchaseCard(*tx.record, *it->second, scope));
    // A purchase without a count is taken as 1 installment. A transaction with no readable tag is
    // left linked.
    if (tag && tag->count != json::getNumber(*it->second, "count", 1)) wrong.emplace_back(tx.id, &tx);
  }
  for (auto& [id, entry] : wrong) {
    // The copy keeps the record as it was, links included, so it can be undone before the fields
    // are erased below.
    json::object before = *entry->record;
    unlinkedState(log, before);
    json::object* tx = log.edit("transactions", id);
    for (const char* field : {"settles", "settlesPaid", "settlesAmount"}) json::removeMember(*tx, field);
    txs.refresh(*entry);
  }
  return !wrong.empty();
}

}  // namespace lorva
