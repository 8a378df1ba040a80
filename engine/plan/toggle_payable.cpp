// The payable is recomputed from the store's document, and every edit (marks, links, overrides) is one
// store change.
#include "engine/plan/toggle_payable.h"

#include <algorithm>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/installments.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/month_status.h"
#include "engine/plan/savings_moves.h"
#include "engine/runtime/store.h"

namespace lorva {
namespace {

// Searches the top-level payables and one level of their items, since a card's installments are
// its items.
const Payable* findKey(const std::vector<Payable>& list, std::string_view key) {
  for (const Payable& p : list) {
    if (p.key == key) return &p;
    for (const Payable& item : p.items)
      if (item.key == key) return &item;
  }
  return nullptr;
}

// Null when the document has no transactions array, and callers then do nothing.
json::array* transactions(json::object& doc) {
  json::value* list = doc.if_contains("transactions");
  return list && list->is_array() ? &list->get_array() : nullptr;
}

void removeText(json::object& tx, std::string_view field, std::string_view text) {
  json::value* list = tx.if_contains(field);
  if (!list || !list->is_array()) return;
  json::array& a = list->get_array();
  // Erases every string entry equal to text, so duplicates go too.
  for (auto it = a.begin(); it != a.end();) it = it->is_string() && it->get_string() == text ? a.erase(it) : it + 1;
}

// Undoes the links to the key and remembers them as released, never to be linked again automatically.
// Returns the transactions that had settled it, as they were.
std::vector<json::object> release(json::object& doc, std::string_view key) {
  // Each transaction settling the key is copied before its links are removed, so the caller can
  // still read the amounts and flags it had.
  std::vector<json::object> was;
  json::array* txs = transactions(doc);
  if (!txs) return was;
  for (json::value& v : *txs) {
    if (!v.is_object() || json::getText(v, "settles") != key) continue;
    json::object& tx = v.get_object();
    was.push_back(tx);
    json::removeMember(tx, "settles");
    json::removeMember(tx, "settlesPaid");
    tx["released"] = key;
    // notSettles is reset to an array if it held anything else, and the key is removed before it
    // is appended, so it appears exactly once.
    json::value& not_ = tx["notSettles"];
    if (!not_.is_array()) not_ = json::array();
    removeText(tx, "notSettles", key);
    tx["notSettles"].get_array().emplace_back(key);
  }
  return was;
}

// Links back the transactions the user released from this key; the first pays it.
std::vector<const json::object*> relink(json::object& doc, std::string_view key) {
  std::vector<const json::object*> out;
  json::array* txs = transactions(doc);
  if (!txs) return out;
  for (json::value& v : *txs) {
    // Only transactions released from this very key, and settling nothing now, are relinked;
    // transfers, reversals, reserve moves and gone ones stay released.
    if (!v.is_object() || json::getText(v, "released") != key || json::hasText(v, "settles")) continue;
    if (isFlagSet(v, "transfer") || isFlagSet(v, "reversal") || isFlagSet(v, "reserve") || isFlagSet(v, "gone"))
      continue;
    json::object& tx = v.get_object();
    tx["settles"] = key;
    json::removeMember(tx, "released");
    removeText(tx, "notSettles", key);
    // Only the first relinked transaction gets settlesPaid.
    if (out.empty()) tx["settlesPaid"] = true;
    // Pointers into doc's transactions array; the caller reads them right away, before the array
    // changes.
    out.push_back(&tx);
  }
  return out;
}

// Flips one installment index in the purchase's paid list and in its paidAt map, which is keyed by
// the index as text. Returns false when the purchase or the payable's index is missing.
bool toggleInstallment(json::object& doc, const Payable& p, std::string_view today) {
  json::object* purchase = findRecord(doc, "purchases", p.refId);
  if (!purchase || !p.index) return false;
  int index = *p.index;
  // A std::set rebuilds paid sorted and without duplicates, and drops entries that are not
  // numbers.
  std::set<int> paid;
  for (const json::value& v : json::getArray(*purchase, "paid"))
    if (json::isNumber(v)) paid.insert(static_cast<int>(json::toNumber(v)));
  json::value& paidAt = (*purchase)["paidAt"];
  if (!paidAt.is_object()) paidAt = json::object();
  std::string indexKey = std::to_string(index);
  bool unmark = paid.count(index) > 0;
  // Unmarking releases the installment's transactions; marking relinks the ones the user had
  // released.
  if (unmark) {
    paid.erase(index);
    json::removeMember(paidAt.get_object(), indexKey);
  } else {
    paid.insert(index);
    paidAt.get_object()[indexKey] = today;
  }
  json::array list;
  for (int i : paid) list.emplace_back(i);
  (*purchase)["paid"] = std::move(list);
  if (unmark) release(doc, p.key);
  else relink(doc, p.key);
  return true;
}

std::optional<std::string> toggleBill(json::object& doc, const Payable& p, std::string_view today) {
  json::object* bill = findRecord(doc, "bills", p.refId);
  if (!bill) return "empty";
  // The occurrence is the key's text after its last colon, or the due date's month when that is
  // empty. A '#' in it marks an occurrence other than the month's first, and only the first
  // touches the month's override.
  std::string occurrence = p.key.substr(p.key.rfind(':') + 1);
  if (occurrence.empty()) occurrence = p.dueDate.substr(0, 7);
  std::string month = occurrence.substr(0, 7);
  bool first = occurrence.find('#') == std::string::npos;
  bool marked = json::getObject(*bill, "paid").contains(occurrence);
  // Paid by the bank or by a savings move: not the person's mark to undo. Checked before any edit.
  if (p.paid && !marked) return p.paidBy.value_or("bank");
  json::value& paidMap = (*bill)["paid"];
  if (!paidMap.is_object()) paidMap = json::object();
  const json::value* override = json::field(json::getObject(*bill, "overrides"), month);
  bool hasOverride = override && json::isNumber(*override);
  if (marked) {
    json::removeMember(paidMap.get_object(), occurrence);
    std::vector<json::object> settled = release(doc, p.key);
    // The override is dropped only if it equals, within a cent, the sum of the released amounts,
    // and at least one of them did not have settlesAmount set to false.
    if (first && hasOverride && !settled.empty()) {
      bool amountFromTx = std::any_of(settled.begin(), settled.end(), [](const json::object& tx) {
        const json::value* f = tx.if_contains("settlesAmount");
        return !(f && f->is_bool() && !f->get_bool());
      });
      double sum = 0;
      for (const json::object& tx : settled) sum += json::getNumber(tx, "amount");
      if (amountFromTx && sameAmount(json::toNumber(*override), sum))
        json::removeMember((*bill)["overrides"].get_object(), month);
    }
  } else {
    paidMap.get_object()[occurrence] = today;
    std::vector<const json::object*> relinked = relink(doc, p.key);
    bool amountFromTx = std::any_of(relinked.begin(), relinked.end(),
                                    [](const json::object* tx) { return json::isTrue(*tx, "settlesAmount"); });
    // On marking, an override is written only when none exists and a relinked transaction has
    // settlesAmount exactly true. For example, relinked amounts of 120.00 and 30.50 store 150.50
    // for the month.
    if (first && amountFromTx && !hasOverride) {
      double sum = 0;
      for (const json::object* tx : relinked) sum += json::getNumber(*tx, "amount");
      json::value& overrides = (*bill)["overrides"];
      if (!overrides.is_object()) overrides = json::object();
      overrides.get_object()[month] = roundCents(sum);
    }
  }
  return std::nullopt;
}

// The month a key's payable is listed in.
std::string monthOfKey(const json::value& document, std::string_view key, std::string_view today,
                       const std::optional<std::string>& month) {
  // Keys have the form "prefix:...:tail"; a key with no colon or with an empty tail is rejected
  // before any lookup.
  size_t colon = key.rfind(':');
  if (colon == std::string_view::npos || colon + 1 >= key.size())
    throw UserError("Chave de conta inválida: " + std::string(key) + ".", "payable");
  std::string_view tail = key.substr(colon + 1);
  // Bill and card keys carry their month in the tail's first seven characters, which must form a
  // valid month.
  if (key.starts_with("bill:") || key.starts_with("card:")) {
    std::string m(tail.substr(0, 7));
    requireMonth(m);
    return m;
  }
  if (key.starts_with("inst:")) {
    // For installments the caller's month wins when given. Otherwise the purchase id between
    // "inst:" and the last colon is looked up, and the tail is parsed as the installment index.
    if (month) return *month;
    PlanBook book(document, std::string(today));
    const json::object* purchase = book.purchase(key.substr(5, colon - 5));
    if (!purchase) throw UserError("Compra parcelada não encontrada.", "payable");
    int index = 0;
    for (char c : tail) {
      // Digits only. The cap is checked before each multiply, so the index cannot overflow int.
      if (c < '0' || c > '9' || index > 100000)
        throw UserError("Chave de conta inválida: " + std::string(key) + ".", "payable");
      index = index * 10 + (c - '0');
    }
    // An index past the purchase's installments is refused; otherwise the month is that of the
    // installment's due date.
    if (index >= installmentCount(*purchase)) throw UserError("Parcela inexistente.", "payable");
    return monthOf(book.installmentDueDate(*purchase, index));
  }
  throw UserError("Chave de conta inválida: " + std::string(key) + ".", "payable");
}

}  // namespace

ToggleResult togglePayable(Store& store, std::string_view key, std::string_view today,
                           const std::optional<std::string>& month) {
  std::string listedIn = monthOfKey(store.data(), key, today, month);
  ToggleResult result;
  std::optional<Payable> payable;
  {
    // The plan is built in its own scope and the payable is copied out, so nothing derived from
    // store.data() is held while store.change edits the document.
    PlanBook book(store.data(), std::string(today));
    MonthPlan plan(book);
    // The grouped list is tried first, so a card key finds the card together with its items; plain
    // payables are the fallback.
    const Payable* found = findKey(plan.grouped(listedIn), key);
    if (!found) found = findKey(plan.payables(listedIn), key);
    if (!found) throw UserError("Conta não encontrada em " + monthLabel(listedIn) + ".", "payable");
    payable = *found;
  }
  const Payable& p = *payable;
  if (p.isCard()) {
    // A card needs items to toggle. One the bank pays automatically is refused as "bank", and one
    // with no items as "empty".
    if (p.autoPaid || p.items.empty()) {
      result.refused = p.autoPaid && !p.items.empty() ? "bank" : "empty";
      return result;
    }
  } else if (std::optional<std::string> hint = payableHint(p, today)) {
    result.refused = hint;
    return result;
  } else if (p.source == "installment" && p.autoPaid) {
    result.refused = "bank";  // the bank's invoice decides whether it is paid
    return result;
  }
  store.change({"bills", "purchases", "transactions"}, false, [&](json::object& doc) {
    // Only items whose paid state matches the card's are flipped, so marking an unpaid card pays
    // its unpaid items and unmarking a paid card clears its paid items.
    if (p.isCard()) {
      bool any = false;
      for (const Payable& item : p.items)
        if (item.paid == p.paid) any = toggleInstallment(doc, item, today) || any;
      return any;
    }
    if (p.source == "installment") return toggleInstallment(doc, p, today);
    // toggleBill reports a refusal through its result, and the lambda then returns false.
    result.refused = toggleBill(doc, p, today);
    return !result.refused;
  });
  result.changed = !result.refused;
  return result;
}

}  // namespace lorva
