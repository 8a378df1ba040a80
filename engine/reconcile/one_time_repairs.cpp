/*
 * Runs two once-only link repairs, each skipped once its name is in settings.repairs.
 * relinkCardInstallments links released installment keys back to charges on connected cards with a
 * known cycle, when no transaction holds those keys. fixInstallmentLinks moves installment links
 * to the index their description tag names and undoes moves until no key has two holders. It then
 * carries the purchase's paid marks and dates along. Transactions and purchases change only
 * through log.edit, and runOneTimeRepairs then appends the name of each repair it ran.
 */
#include "engine/reconcile/one_time_repairs.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/plan/card_cycle.h"
#include "engine/plan/counting.h"
#include "engine/plan/installment_tag.h"
#include "engine/reconcile/installment_counts.h"

namespace lorva {
namespace {

// Indices are zero-based: purchase "p1" with index 3 gives "inst:p1:3", the 4th installment.
std::string instKey(const std::string& purchaseId, int index) {
  return "inst:" + purchaseId + ":" + std::to_string(index);
}

// The map keys are views into the document's ids. try_emplace keeps the first purchase of a
// repeated id, and records without a text id are left out.
std::unordered_map<std::string_view, const json::object*> purchasesById(const json::object& doc) {
  std::unordered_map<std::string_view, const json::object*> out;
  for (const json::value& v : json::getArray(doc, "purchases"))
    if (v.is_object() && json::hasText(v, "id")) out.try_emplace(json::getText(v, "id"), &v.get_object());
  return out;
}

// A purchase without a count is taken as one installment.
int countOf(const json::object& purchase) { return static_cast<int>(json::getNumber(purchase, "count", 1)); }

// One planned relink of a transaction from its installment key to index `to` of the same purchase.
// `kept` turns false when the move is undone to avoid a second holder.
struct Move {
  std::string txId;
  InstKey from;
  int to = 0;
  bool paid = false;  // the link marked its installment paid
  bool kept = true;
};

// The purchase's paid list and dates follow its moved links: an index a moved link marked becomes its
// new index, unless someone else already paid that one (the link then no longer holds the mark).
void movePaidMarks(EditLog& log, const std::string& purchaseId, const std::vector<Move*>& moves) {
  json::object* purchase = log.edit("purchases", purchaseId);
  if (!purchase) return;
  // All marks carried by moves are lifted first and set again afterwards, so two paid moves that
  // swap indices (3→4 and 4→3) do not block each other.
  std::set<int> paid;
  for (const json::value& v : json::getArray(*purchase, "paid"))
    if (json::isNumber(v)) paid.insert(static_cast<int>(json::toNumber(v)));
  json::value* atValue = purchase->if_contains("paidAt");
  // paidAt is used only when it is an object. Otherwise only the paid list follows the moves.
  json::object* at = atValue && atValue->is_object() ? &atValue->get_object() : nullptr;
  std::map<int, json::value> dates;
  for (const Move* m : moves) {
    if (!m->paid) continue;
    paid.erase(m->from.index);
    if (!at) continue;
    // The date is saved under the old index before it is removed, so the second loop can write it
    // under the new index.
    if (const json::value* d = at->if_contains(std::to_string(m->from.index))) dates[m->from.index] = *d;
    json::removeMember(*at, std::to_string(m->from.index));
  }
  for (const Move* m : moves) {
    if (!m->paid) continue;
    if (paid.count(m->to)) {
      // The new index is already paid by another transaction, so this one's settlesPaid is cleared
      // and the index is not marked twice.
      if (json::object* tx = log.edit("transactions", m->txId)) (*tx)["settlesPaid"] = false;
      continue;
    }
    paid.insert(m->to);
    if (auto d = dates.find(m->from.index); at && d != dates.end()) (*at)[std::to_string(m->to)] = d->second;
  }
  json::array list;
  // Rebuilt from the set, so the list comes out ascending with no repeats, and any non-number
  // entries are dropped.
  for (int i : paid) list.emplace_back(i);
  (*purchase)["paid"] = std::move(list);
}

bool listed(const json::object& settings, std::string_view name) {
  // A repair counts as done only when its name appears as an exact string entry.
  const json::array& done = json::getArray(settings, "repairs");
  return std::any_of(done.begin(), done.end(),
                     [&](const json::value& v) { return v.is_string() && v.get_string() == name; });
}

}  // namespace

bool fixInstallmentLinks(EditLog& log, const ReconcileScope& scope) {
  auto purchases = purchasesById(log.doc());
  std::vector<Move> moves;
  std::unordered_map<std::string, int> holders;  // key → transactions settling it once the moves are done
  for (const json::value& v : json::getArray(log.doc(), "transactions")) {
    // The link is read first: most transactions hold none, and each field read walks the record.
    std::optional<InstKey> key = readInstKey(json::getText(v, "settles"));
    if (!key || !json::hasText(v, "id")) continue;
    const json::object& tx = v.get_object();
    // Every transaction with an installment key counts as a holder, including those whose purchase
    // is gone or whose tag already agrees.
    ++holders[std::string(json::getText(tx, "settles"))];
    auto it = purchases.find(key->purchaseId);
    if (it == purchases.end()) continue;
    std::optional<InstallmentTag> tag =
        parseInstallmentTag(json::getText(tx, "description"), onPurchaseCard(tx, *it->second, scope));
    // For example, a charge tagged "4/10" holding index 2 of a 10-installment purchase moves to
    // index 3. The same tag on index 3 stays, and a tag whose total differs from the purchase's
    // count is ignored.
    if (!tag || tag->count != countOf(*it->second) || tag->current - 1 == key->index) continue;
    // A transaction that refused the target installment keeps its current link.
    if (listHas(tx, "notSettles", instKey(key->purchaseId, tag->current - 1))) continue;
    moves.push_back({json::getString(tx, "id"), *key, tag->current - 1, json::isTrue(tx, "settlesPaid")});
  }
  // After this loop, holders counts each key as if every move had happened.
  for (const Move& m : moves)
    --holders[instKey(m.from.purchaseId, m.from.index)], ++holders[instKey(m.from.purchaseId, m.to)];
  // A move onto a key someone else keeps is undone; that may in turn block a move onto its old key.
  for (bool undone = true; undone;) {
    undone = false;
    for (Move& m : moves) {
      // Moves are undone in list order. If A and B both move onto an unheld index, A is undone,
      // the count drops to one, and B is kept.
      if (!m.kept || holders[instKey(m.from.purchaseId, m.to)] <= 1) continue;
      m.kept = false;
      undone = true;
      --holders[instKey(m.from.purchaseId, m.to)];
      ++holders[instKey(m.from.purchaseId, m.from.index)];
    }
  }
  // Grouped by purchase, so each purchase's paid marks are rewritten once.
  std::map<std::string, std::vector<Move*>> byPurchase;
  for (Move& m : moves) {
    if (!m.kept) continue;
    if (json::object* tx = log.edit("transactions", m.txId)) (*tx)["settles"] = instKey(m.from.purchaseId, m.to);
    byPurchase[m.from.purchaseId].push_back(&m);
  }
  for (auto& [purchaseId, list] : byPurchase) movePaidMarks(log, purchaseId, list);
  return !byPurchase.empty();
}

// The set holds views into the institution records. A card qualifies only with a text externalId
// and a cycle from cardCycleOf.
std::unordered_set<std::string_view> connectedCardsWithCycle(const json::object& doc) {
  std::unordered_set<std::string_view> cards;
  for (const json::value& v : json::getArray(doc, "institutions"))
    if (v.is_object() && json::getText(v, "kind") == "card" && json::hasText(v, "externalId") &&
        cardCycleOf(v.get_object()))
      cards.insert(json::getText(v, "id"));
  return cards;
}

bool relinkCardInstallments(EditLog& log) {
  std::unordered_set<std::string_view> cards = connectedCardsWithCycle(log.doc());
  auto purchases = purchasesById(log.doc());
  // Holds every installment key that any transaction settles, so a released key is relinked only
  // when nobody holds it.
  std::unordered_set<std::string> settled;
  for (const json::value& v : json::getArray(log.doc(), "transactions"))
    if (std::string_view key = json::getText(v, "settles"); key.starts_with("inst:")) settled.emplace(key);
  std::vector<std::pair<std::string, std::string>> relinks;  // transaction id, key
  for (const json::value& v : json::getArray(log.doc(), "transactions")) {
    std::string_view released = json::getText(v, "released");
    std::optional<InstKey> k = readInstKey(released);
    // A candidate holds a released installment key and an id, settles nothing now, and is not
    // neutral.
    if (!k || !json::hasText(v, "id") || json::hasText(v.get_object(), "settles") || isNeutral(v)) continue;
    std::string key(released);
    if (settled.count(key)) continue;
    auto it = purchases.find(k->purchaseId);
    if (it == purchases.end()) continue;
    std::string_view card = json::getText(*it->second, "institutionId");
    // The purchase and the charge must sit on the same connected card, and the index must be below
    // the purchase's count.
    if (!cards.count(card) || json::getText(v, "institutionId") != card || k->index >= countOf(*it->second)) continue;
    // Inserted at once, so a second charge releasing the same key is not relinked too.
    settled.insert(key);
    relinks.emplace_back(json::getString(v, "id"), key);
  }
  for (const auto& [id, key] : relinks)
    if (json::object* tx = log.edit("transactions", id)) {
      (*tx)["settles"] = key;
      json::removeMember(*tx, "released");
      // The key also leaves notSettles, since the transaction now settles it.
      listDrop(*tx, "notSettles", key);
    }
  return !relinks.empty();
}

bool runOneTimeRepairs(EditLog& log, json::object& doc, const ReconcileScope& scope) {
  const json::value* found = doc.if_contains("settings");
  // The settings are read and written in place, not through the log.
  if (!found || !found->is_object()) return false;
  const json::object& settings = found->get_object();
  // Without a connected card's cycle it cannot tell which charges paid what: it waits for one.
  bool relink = !listed(settings, "card-relink") && !connectedCardsWithCycle(doc).empty();
  bool renumber = !listed(settings, "installment-number");
  if (relink) relinkCardInstallments(log);
  if (renumber) fixInstallmentLinks(log, scope);
  // Looked up again: an edit through the log may have moved the document's members.
  json::value& list = doc["settings"].get_object()["repairs"];
  if (!list.is_array()) list = json::array();
  // A repair is recorded whether or not it changed a link. card-relink is recorded only once a
  // connected card with a cycle existed.
  if (relink) list.get_array().emplace_back("card-relink");
  if (renumber) list.get_array().emplace_back("installment-number");
  // Reports whether the repairs list grew, not whether any link moved.
  return relink || renumber;
}

}  // namespace lorva
