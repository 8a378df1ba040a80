// The link rules keep one invariant: a bill month or installment is marked paid by a link only through
// a payment whose `settlesPaid` says so, so unlinking and deleting can give the mark back exactly.
#include "engine/capture/payment_links.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"

namespace lorva {
namespace {

// The key is split at its first and last colon, so an id that contains colons stays whole in
// refId.
struct KeyParts {
  std::string kind, refId, tail;  // "bill"/"inst", id, "YYYY-MM[#n]" or index
};

// Needs two distinct colons: "inst:p1:3" gives inst, p1 and 3; a key with a single colon gives
// nothing.
std::optional<KeyParts> splitKey(std::string_view key) {
  size_t first = key.find(':'), last = key.rfind(':');
  if (first == std::string_view::npos || last == first) return std::nullopt;
  return KeyParts{std::string(key.substr(0, first)), std::string(key.substr(first + 1, last - first - 1)),
                  std::string(key.substr(last + 1))};
}

// Replaces an absent or non-object member with an empty object, so the caller can always write
// into it.
json::object& objectMember(json::object& record, std::string_view name) {
  json::value& v = record[name];
  if (!v.is_object()) v = json::object();
  return v.get_object();
}

// An override counts only when it is a number; any other value reads as none.
const json::value* overrideOf(const json::object& bill, std::string_view month) {
  const json::value* v = json::field(json::getObject(bill, "overrides"), month);
  return v && json::isNumber(*v) ? v : nullptr;
}

// `settlesAmount` absent counts as set: older links wrote the amount without the flag.
bool wroteAmount(const json::object& tx) {
  const json::value* f = tx.if_contains("settlesAmount");
  return !(f && f->is_bool() && !f->get_bool());
}

std::vector<const json::object*> settling(const json::object& doc, std::string_view key, std::string_view exceptId) {
  std::vector<const json::object*> out;
  for (const json::value& v : json::getArray(doc, "transactions"))
    if (v.is_object() && json::getText(v, "settles") == key && json::getText(v, "id") != exceptId)
      out.push_back(&v.get_object());
  return out;
}

// The invoice value of a bill month: without its one-month value when a linked payment wrote it.
double invoiceValue(const json::object& doc, const json::object& bill, std::string_view month, std::string_view key) {
  for (const json::object* tx : settling(doc, key, {}))
    if (json::isTrue(*tx, "settlesAmount")) return priceFor(json::value(bill), month);
  return billAmountFor(json::value(bill), month);
}

// The total becomes the override when it reaches the paid share of the price and differs from it
// by more than 0.004. Otherwise the month's override is dropped: either the price already holds
// that value, or the invoice is not paid.
void invoiceOverride(json::object& bill, std::string_view month, double total) {
  double base = priceFor(json::value(bill), month);
  if (total >= kInvoicePaidShare * base && std::fabs(total - base) > 0.004)
    objectMember(bill, "overrides")[month] = roundCents(total);
  else if (json::value* o = bill.if_contains("overrides"); o && o->is_object())
    json::removeMember(o->get_object(), month);
}

// A bill paid several times a month: each payment is one share, never the month's value.
bool paidInShares(const json::object& bill) { return json::getNumber(bill, "times", 1) > 1; }

std::vector<std::string> otherIds(const json::object& doc, std::string_view key, std::string_view exceptId) {
  std::vector<std::string> ids;
  for (const json::object* tx : settling(doc, key, exceptId)) ids.emplace_back(json::getText(*tx, "id"));
  return ids;
}

}  // namespace

bool isInvoicePayable(const Payable& p) { return p.source == "bill" && p.categoryId == "c-fatura"; }

// Rounded to cents, so sums such as 0.1 + 0.2 compare cleanly against shares and overrides.
double linkedTotal(const json::object& doc, std::string_view key, std::string_view exceptTxId) {
  double sum = 0;
  for (const json::object* tx : settling(doc, key, exceptTxId)) sum += json::getNumber(*tx, "amount");
  return roundCents(sum);
}

// The invoice value comes from the bill, unless the bill is missing or the payable is a reminder;
// then the payable's own amount is used.
bool faturaLinkable(const json::object& doc, const Payable& p, std::string_view exceptTxId) {
  if (!isInvoicePayable(p)) return false;
  const json::object* bill = recordIn(doc, "bills", p.refId);
  double value = p.amount;
  if (bill && !p.reminder) value = invoiceValue(doc, *bill, p.dueDate.substr(0, 7), p.key);
  return linkedTotal(doc, p.key, exceptTxId) < kInvoicePaidShare * value;
}

// linkPayment marks the occurrence or installment paid, may write the month's amount, and records
// on the transaction which of those it did. A malformed key, a missing transaction or record, or
// an unknown source changes nothing.
void linkPayment(EditLog& log, std::string_view txId, const Payable& p, std::optional<bool> writeAmount) {
  std::optional<KeyParts> parts = splitKey(p.key);
  if (!parts) return;
  json::object* found = log.edit("transactions", txId);
  if (!found) return;
  double amount = json::getNumber(*found, "amount");
  bool settlesPaid = false, settlesAmount = false;
  if (p.source == "bill") {
    json::object* bill = log.edit("bills", p.refId);
    if (!bill) return;
    std::string month = p.dueDate.substr(0, 7);
    // A key with no tail falls back to the due month as the occurrence.
    std::string occurrence = parts->tail.empty() ? month : parts->tail;
    bool partial = false, amountFlag = false;
    double value = amount;
    if (isInvoicePayable(p)) {
      // The invoice total includes every other linked payment plus this one. Partial payments
      // never mark paid and never write an amount; a reminder never writes one either.
      value = roundCents(linkedTotal(log.doc(), p.key, txId) + amount);
      double invoice = p.reminder ? p.amount : invoiceValue(log.doc(), *bill, month, p.key);
      partial = value < kInvoicePaidShare * invoice;
      amountFlag = !p.reminder && !partial;
    } else if (writeAmount) {
      amountFlag = *writeAmount;
    } else {
      // With no override, no reminder and no envelope, the amount is written when it differs from
      // the planned amount by more than 1% (0.05 at least). Planned 300 gives a margin of 3: 304
      // writes, 302 does not.
      amountFlag = !overrideOf(*bill, month) && !p.reminder && !p.envelope &&
                   std::fabs(amount - p.amount) > std::max(0.05, 0.01 * p.amount);
    }
    // Each payment of a bill paid several times is one share, so writing it would replace the
    // month's value with a share.
    if (paidInShares(*bill)) amountFlag = false;
    json::object& paid = objectMember(*bill, "paid");
    // settlesPaid is true only when this link sets the mark. An occurrence already marked, by hand
    // or by another payment, keeps a mark this transaction does not own, and unlinking it will
    // leave that mark alone.
    settlesPaid = !partial && !paid.contains(occurrence);
    // Skipped when the value already equals the month's amount to within 0.004.
    settlesAmount = amountFlag && std::fabs(value - billAmountFor(json::value(*bill), month)) > 0.004;
    if (settlesPaid) paid[occurrence] = json::getText(*found, "date");
    if (settlesAmount) objectMember(*bill, "overrides")[month] = roundCents(value);
  } else if (p.source == "installment" && p.index) {
    json::object* purchase = log.edit("purchases", p.refId);
    if (!purchase) return;
    // Rebuilt through a set, so the paid list comes out sorted and without duplicates.
    std::set<int> paid;
    for (const json::value& v : json::getArray(*purchase, "paid"))
      if (json::isNumber(v)) paid.insert(static_cast<int>(json::toNumber(v)));
    settlesPaid = !paid.count(*p.index);
    if (settlesPaid) {
      paid.insert(*p.index);
      json::array list;
      for (int i : paid) list.emplace_back(i);
      (*purchase)["paid"] = std::move(list);
      // paidAt is keyed by the index as text, which unlinkedState compares with the key's tail.
      objectMember(*purchase, "paidAt")[std::to_string(*p.index)] = json::getText(*found, "date");
    }
  } else {
    return;
  }
  json::object* tx = log.edit("transactions", txId);  // the same record; edits above touched others
  (*tx)["settles"] = p.key;
  (*tx)["settlesPaid"] = settlesPaid;
  (*tx)["settlesAmount"] = settlesAmount;
  // Clears released, and removes this key from notSettles, where unlinkPayment puts it.
  json::removeMember(*tx, "released");
  listDrop(*tx, "notSettles", p.key);
}

// Gives back this transaction's effects on the bill or purchase, taking the other payments of the
// same key into account; the transaction itself is not edited.
void unlinkedState(EditLog& log, const json::object& tx) {
  std::string key(json::getText(tx, "settles"));
  std::optional<KeyParts> parts = splitKey(key);
  if (!parts) return;
  std::string txId(json::getText(tx, "id"));
  std::vector<std::string> others = otherIds(log.doc(), key, txId);
  double remaining = linkedTotal(log.doc(), key, txId);
  double amount = json::getNumber(tx, "amount");
  bool hadPaid = json::isTrue(tx, "settlesPaid");
  // True when any payment of the key, this one or another, owns the paid mark.
  bool markByLink = hadPaid;
  for (const std::string& id : others)
    if (const json::object* o = recordIn(log.doc(), "transactions", id))
      markByLink = markByLink || json::isTrue(*o, "settlesPaid");

  if (parts->kind == "bill") {
    json::object* bill = log.edit("bills", parts->refId);
    if (!bill) return;
    std::string month = parts->tail.substr(0, 7);
    std::string occurrence = parts->tail;
    bool invoice = json::isTrue(tx, "cardPayment") || json::getText(*bill, "categoryId") == "c-fatura";
    bool broken = false;
    // When other payments remain on an invoice whose mark a link owns, the mark breaks if what
    // remains falls below the paid share.
    if (invoice && !others.empty() && markByLink) {
      double value = invoiceValue(log.doc(), *bill, month, key);
      broken = remaining < kInvoicePaidShare * value;
    }
    if (broken) {
      for (const std::string& id : others)
        if (json::object* o = log.edit("transactions", id)) (*o)["settlesPaid"] = false;
    } else if (hadPaid && !others.empty()) {
      if (json::object* first = log.edit("transactions", others.front())) (*first)["settlesPaid"] = true;
    }
    // The mark is removed only when this payment owned it and no other is linked, or when the
    // invoice broke.
    if ((hadPaid && others.empty()) || broken)
      if (json::value* paid = bill->if_contains("paid"); paid && paid->is_object())
        json::removeMember(paid->get_object(), occurrence);
    const json::value* override = overrideOf(*bill, month);
    if (override && invoice) {
      bool anyWrote = wroteAmount(tx);
      for (const std::string& id : others)
        if (const json::object* o = recordIn(log.doc(), "transactions", id)) anyWrote = anyWrote || wroteAmount(*o);
      // Example: an override of 500 written by payments of 300 and 200. Unlinking the 200 matches
      // 300 + 200, so the override is recomputed from the remaining 300.
      if (anyWrote && std::fabs(json::toNumber(*override) - (remaining + amount)) < 0.005)
        invoiceOverride(*bill, month, remaining);
    } else if (override && wroteAmount(tx) && others.empty() && std::fabs(json::toNumber(*override) - amount) < 0.005) {
      json::removeMember((*bill)["overrides"].get_object(), month);
    }
  } else if (parts->kind == "inst") {
    // The installment mark goes back only when this payment owned it and no other payment is
    // linked.
    if (!hadPaid || !others.empty()) return;
    json::object* purchase = log.edit("purchases", parts->refId);
    if (!purchase) return;
    json::array kept;
    for (const json::value& v : json::getArray(*purchase, "paid"))
      if (!(json::isNumber(v) && std::to_string(static_cast<int>(json::toNumber(v))) == parts->tail)) kept.push_back(v);
    (*purchase)["paid"] = std::move(kept);
    if (json::value* at = purchase->if_contains("paidAt"); at && at->is_object())
      json::removeMember(at->get_object(), parts->tail);
  }
}

void unlinkPayment(EditLog& log, std::string_view txId) {
  json::object* tx = log.edit("transactions", txId);
  if (!tx || !json::hasText(*tx, "settles")) return;
  // Copied because unlinkedState reads the transaction while editing other records; the pointer is
  // fetched again afterwards.
  json::object was = *tx;
  unlinkedState(log, was);
  tx = log.edit("transactions", txId);
  std::string key(json::getText(was, "settles"));
  json::removeMember(*tx, "settles");
  json::removeMember(*tx, "settlesPaid");
  json::removeMember(*tx, "settlesAmount");
  listAdd(*tx, "notSettles", key);
}

// Recomputes the month's override from the total of every payment linked to the key, sets each
// payment's settlesAmount to match, and for invoices resets the paid mark.
void refreshLinkedAmount(EditLog& log, std::string_view txId) {
  const json::object* tx = recordIn(log.doc(), "transactions", txId);
  if (!tx) return;
  std::string key(json::getText(*tx, "settles"));
  std::optional<KeyParts> parts = splitKey(key);
  if (!parts || parts->kind != "bill") return;
  // A copy, read after the edits below.
  json::object snapshot = *tx;
  const json::object* billNow = recordIn(log.doc(), "bills", parts->refId);
  if (!billNow) return;
  std::string month = parts->tail.substr(0, 7);
  std::vector<std::string> all = otherIds(log.doc(), key, {});
  bool anyWrote = false;
  for (const std::string& id : all)
    if (const json::object* o = recordIn(log.doc(), "transactions", id))
      anyWrote = anyWrote || json::isTrue(*o, "settlesAmount");
  if (overrideOf(*billNow, month) && !anyWrote) return;  // the month's value is the person's
  if (paidInShares(*billNow)) return;
  double total = linkedTotal(log.doc(), key);
  bool invoice = json::isTrue(snapshot, "cardPayment") || json::getText(*billNow, "categoryId") == "c-fatura";
  json::object* bill = log.edit("bills", parts->refId);
  if (invoice) {
    invoiceOverride(*bill, month, total);
  } else {
    double base = priceFor(json::value(*bill), month);
    // Example: a price of 100 gives a margin of 1, so a total of 98 writes 98 and a total of 99.5
    // drops the override.
    if (std::fabs(total - base) > std::max(0.05, 0.01 * base)) objectMember(*bill, "overrides")[month] = total;
    else if (json::value* o = bill->if_contains("overrides"); o && o->is_object())
      json::removeMember(o->get_object(), month);
  }
  bool hasOverride = overrideOf(*bill, month) != nullptr;
  // Every linked payment's settlesAmount follows whether an override now exists.
  for (const std::string& id : all)
    if (json::object* o = log.edit("transactions", id)) (*o)["settlesAmount"] = hasOverride;
  if (!invoice) return;
  bill = log.edit("bills", parts->refId);
  double value = invoiceValue(log.doc(), *bill, month, key);
  json::object& paid = objectMember(*bill, "paid");
  bool byLink = false;
  for (const std::string& id : all)
    if (const json::object* o = recordIn(log.doc(), "transactions", id))
      byLink = byLink || json::isTrue(*o, "settlesPaid");
  // At or above the share, an unmarked month is marked and the first payment owns the mark. Below
  // the share, a mark is removed only when a link owned it.
  if (total >= kInvoicePaidShare * value) {
    if (!paid.contains(parts->tail) && !all.empty()) {
      paid[parts->tail] = json::getText(snapshot, "date");
      if (json::object* first = log.edit("transactions", all.front())) (*first)["settlesPaid"] = true;
    }
  } else if (paid.contains(parts->tail) && byLink) {
    json::removeMember(paid, parts->tail);
    for (const std::string& id : all)
      if (json::object* o = log.edit("transactions", id)) (*o)["settlesPaid"] = false;
  }
}

// Checks the date's month, then the previous and the next, within the income's range; the nearest
// pay date wins, and a tie keeps the month checked first.
std::optional<std::string> incomeMonthFor(const json::object& doc, const json::object& income, std::string_view date) {
  if (!isDateText(date)) return std::nullopt;
  std::optional<std::string> best;
  int bestDays = 0;
  for (int shift : {0, -1, 1}) {
    std::string month = addMonths(monthOf(date), shift);
    if (!inMonthRange(month, json::getText(income, "start"), json::getText(income, "end"))) continue;
    int days = std::abs(daysBetween(date, payDate(json::value(income), month)));
    if (!best || days < bestDays) best = month, bestDays = days;
  }
  return best;
}

// Only non-neutral income transactions whose receives names this income and month are counted.
void refreshIncomeMonth(EditLog& log, std::string_view incomeId, std::string_view month) {
  if (!recordIn(log.doc(), "incomes", incomeId)) return;
  std::string key = "inc:" + std::string(incomeId) + ":" + std::string(month);
  std::vector<const json::object*> linked;
  for (const json::value& v : json::getArray(log.doc(), "transactions"))
    if (v.is_object() && json::getText(v, "receives") == key && json::getText(v, "type") == "income" && !isNeutral(v))
      linked.push_back(&v.get_object());
  refreshIncomeMonth(log, incomeId, month, linked);
}

void refreshIncomeMonth(EditLog& log, std::string_view incomeId, std::string_view month,
                        const std::vector<const json::object*>& linked) {
  const json::object* found = recordIn(log.doc(), "incomes", incomeId);
  if (!found) return;
  const json::object& netAuto = json::getObject(*found, "netAuto");
  // A hand-set net is a netOverrides month that netAuto does not mark as automatic. It survives
  // both branches below, and so does received when nothing is linked.
  bool handSet = found->contains("netAuto") && json::getObject(*found, "netOverrides").contains(month) &&
                 !json::isTrue(netAuto, month);
  double total = 0;
  for (const json::object* tx : linked) total += json::getNumber(*tx, "amount");
  total = roundCents(total);
  std::string firstDate = linked.empty() ? std::string() : std::string(json::getText(*linked.front(), "date"));
  double planned = plannedNet(json::value(*found), month);
  json::object* income = log.edit("incomes", incomeId);
  auto drop = [&](std::string_view member) {
    if (json::value* m = income->if_contains(member); m && m->is_object()) json::removeMember(m->get_object(), month);
  };
  if (!linked.empty()) {
    json::object& received = objectMember(*income, "received");
    // The first linked date is kept once received is set.
    if (!received.contains(month)) received[month] = firstDate;
    if (handSet) return;
    // Planned 1000: linked deposits of 700 become the month's net; 650 drop the automatic net.
    if (total >= 0.7 * planned) {
      objectMember(*income, "netOverrides")[month] = total;
      objectMember(*income, "netAuto")[month] = true;
    } else {
      drop("netOverrides");
      drop("netAuto");
    }
  } else {
    if (handSet) return;
    drop("netOverrides");
    drop("netAuto");
    drop("received");
  }
}

void linkIncome(EditLog& log, std::string_view txId, std::string_view incomeId, std::optional<std::string> month) {
  json::object* tx = log.edit("transactions", txId);
  const json::object* income = recordIn(log.doc(), "incomes", incomeId);
  if (!tx || !income) return;
  if (!month) month = incomeMonthFor(log.doc(), *income, json::getText(*tx, "date"));
  if (!month) return;
  std::string old(json::getText(*tx, "receives"));
  (*tx)["receives"] = "inc:" + std::string(incomeId) + ":" + *month;
  json::removeMember(*tx, "notReceives");
  refreshIncomeMonth(log, incomeId, *month);
  // After moving the link, the old income month is refreshed too, so it no longer counts this
  // deposit.
  if (std::optional<KeyParts> was = splitKey(old); was && old != "inc:" + std::string(incomeId) + ":" + *month)
    refreshIncomeMonth(log, was->refId, was->tail);
}

void unlinkIncome(EditLog& log, std::string_view txId) {
  json::object* tx = log.edit("transactions", txId);
  if (!tx) return;
  std::string old(json::getText(*tx, "receives"));
  json::removeMember(*tx, "receives");
  (*tx)["notReceives"] = true;
  if (std::optional<KeyParts> was = splitKey(old)) refreshIncomeMonth(log, was->refId, was->tail);
}

// Gives back the link's effects, removes the transaction, clears its pair fields on partners,
// optionally dismisses its external id, and then refreshes its income month, so the total no
// longer includes it. False when the transaction is not there.
bool withoutTransaction(EditLog& log, std::string_view txId, bool dismiss) {
  const json::object* found = recordIn(log.doc(), "transactions", txId);
  if (!found) return false;
  json::object tx = *found;
  unlinkedState(log, tx);
  log.remove("transactions", txId);
  // Any remaining transaction that shares the removed one's transfer or reversal id loses that
  // field.
  for (const char* pair : {"transfer", "reversal"}) {
    std::string id(json::getText(tx, pair));
    if (id.empty()) continue;
    std::vector<std::string> partners;
    for (const json::value& v : json::getArray(log.doc(), "transactions"))
      if (v.is_object() && json::getText(v, pair) == id) partners.emplace_back(json::getText(v, "id"));
    for (const std::string& p : partners)
      if (json::object* o = log.edit("transactions", p)) json::removeMember(*o, pair);
  }
  if (dismiss && json::hasText(tx, "externalId")) log.addToList("dismissedExternal", json::getText(tx, "externalId"));
  if (std::optional<KeyParts> inc = splitKey(json::getText(tx, "receives")); inc && inc->kind == "inc")
    refreshIncomeMonth(log, inc->refId, inc->tail);
  return true;
}

}  // namespace lorva
