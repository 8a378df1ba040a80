/*
 * Runs a save as one closure passed to Store::change. The working copy is merged with the stored
 * record, and its income and payable links are decided again against the current document. The old
 * link's effects are undone before the record is written, and the new link, linked amounts and
 * income months are refreshed after it. Every edit goes through one EditLog over the document; its
 * records and added list entries become the outcome.
 */
#include "engine/capture/transaction_save.h"

#include <cmath>

#include "engine/capture/payment_links.h"
#include "engine/capture/record_builder.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"
#include "engine/runtime/store.h"

namespace lorva {
namespace {

// Returns a shared static null for an absent member, so an absent member and an explicit null
// compare equal in the merge, and the reference stays valid after return.
const json::value& memberOr(const json::object& o, std::string_view name) {
  static const json::value kNull;
  const json::value* v = o.if_contains(name);
  return v ? *v : kNull;
}

// A null value removes the member instead of storing null, so a field absent from the stored
// record is also absent after the merge.
void setOrDrop(json::object& o, std::string_view name, const json::value& v) {
  if (v.is_null()) json::removeMember(o, name);
  else o[name] = v;
}

// The part between the first and last colon: "inc:A:B" gives "A"; a key with fewer than two
// colons, such as "inc:A", gives an empty string.
std::string middleOf(std::string_view key) {
  size_t a = key.find(':'), b = key.rfind(':');
  return a == std::string_view::npos || b == a ? std::string() : std::string(key.substr(a + 1, b - a - 1));
}

// The part after the last colon, "B" for "inc:A:B"; empty when there is no colon.
std::string tailOf(std::string_view key) {
  size_t b = key.rfind(':');
  return b == std::string_view::npos ? std::string() : std::string(key.substr(b + 1));
}

// The other transactions of a pair the initial copy belonged to and the working copy left.
void breakPair(EditLog& log, const json::object& initial, const json::object& saved, std::string_view field,
               std::string_view notFlag, bool loan) {
  // Nothing to break when the initial copy had no pair id or the saved record still carries the
  // same one.
  std::string id(json::getText(initial, field));
  if (id.empty() || json::getText(saved, field) == id) return;
  std::string self(json::getText(saved, "id"));
  // Partner ids are collected first, so the edits below do not run while the transactions array is
  // being iterated.
  std::vector<std::string> partners;
  for (const json::value& v : json::getArray(log.doc(), "transactions"))
    if (v.is_object() && json::getText(v, field) == id && json::getText(v, "id") != self)
      partners.emplace_back(json::getText(v, "id"));
  for (const std::string& p : partners) {
    json::object* o = log.edit("transactions", p);
    json::removeMember(*o, field);
    if (loan) json::removeMember(*o, "loan");
    (*o)[notFlag] = true;
  }
}

}  // namespace

const std::vector<std::string>& mergedFields() {
  static const std::vector<std::string> kFields{
      "settles",  "settlesPaid", "settlesAmount", "released",       "notSettles", "receives",   "notReceives",
      "transfer", "notTransfer", "cardPayment",   "notCardPayment", "reserve",    "notReserve", "gone",
      "pending",  "amount",      "date"};
  return kFields;
}

// Example: the person never touched "settles", so working and initial both lack it, while a sync
// stored "settles": "K"; the result then carries "K". A merged field the person did change keeps
// the working value even if the stored one moved too.
json::object mergeWithStored(json::object working, const json::object& initial, const json::object* stored) {
  working["description"] = trimText(json::getText(working, "description"));
  if (!stored) return working;
  for (const std::string& f : mergedFields())
    if (memberOr(working, f) == memberOr(initial, f)) setOrDrop(working, f, memberOr(*stored, f));
  return working;
}

SaveOutcome saveTransaction(Store& store, json::object working, const json::object& initial,
                            const std::optional<Payable>& payable) {
  std::vector<FieldProblem> problems = validateTransaction(working);
  if (!problems.empty()) throw UserError(problems.front().message, problems.front().field);
  std::string id(json::getText(working, "id"));
  if (id.empty() || id.size() > 200) throw UserError("Lançamento sem identificação.", "id");
  store.requireWritable();

  SaveOutcome out;
  out.id = id;
  store.change({"transactions", "bills", "purchases", "incomes", "dismissedExternal"}, false, [&](json::object& doc) {
    EditLog log(doc);
    const json::object* storedNow = recordIn(doc, "transactions", id);
    // stored is a copy because log.put below replaces the record storedNow points at, and later
    // steps compare against the state before this save.
    std::optional<json::object> stored;
    if (storedNow) stored = *storedNow;
    out.isNew = !stored;
    json::object tx = mergeWithStored(std::move(working), initial, stored ? &*stored : nullptr);
    bool income = json::getText(tx, "type") == "income";
    if (income) json::removeMember(tx, "categoryId");  // an income never keeps a category

    // Income link: the same income on the same date keeps its month; otherwise the month follows the date.
    std::string receives(json::getText(tx, "receives"));
    if (!receives.empty()) {
      std::string incomeId = middleOf(receives);
      // The income is looked up only for an income transaction; any other type keeps its link only
      // through the unchanged-income-and-date branch.
      const json::object* inc = income ? recordIn(doc, "incomes", incomeId) : nullptr;
      if (stored && middleOf(json::getText(*stored, "receives")) == incomeId &&
          json::getText(*stored, "date") == json::getText(tx, "date")) {
        tx["receives"] = memberOr(*stored, "receives");
      } else if (std::optional<std::string> month =
                     inc ? incomeMonthFor(doc, *inc, json::getText(tx, "date")) : std::nullopt) {
        tx["receives"] = "inc:" + incomeId + ":" + *month;
      } else {
        json::removeMember(tx, "receives");
      }
    }

    // Payable link: a new key is accepted only when nobody else settles it (invoices may be paid in parts).
    std::string oldKey = stored ? std::string(json::getText(*stored, "settles")) : std::string();
    std::string newKey(json::getText(tx, "settles"));
    std::optional<Payable> accepted;
    if (!newKey.empty() && newKey != oldKey) {
      // The caller's payable counts only when its key is the requested one, its source is not
      // "card", and the transaction is not an income.
      bool found = payable && payable->key == newKey && payable->source != "card" && !income;
      bool taken = false;
      for (const json::value& v : json::getArray(doc, "transactions"))
        taken = taken || (json::getText(v, "settles") == newKey && json::getText(v, "id") != id);
      bool shared = found && isInvoicePayable(*payable);  // an invoice may be paid in parts
      // Accepted when no other transaction settles the key, or when one does but the payable is an
      // invoice. A key that is not found is dropped silently; one found but taken also sets
      // lostLink.
      if (found && (!taken || shared)) {
        accepted = payable;
      } else {
        if (found && taken)
          out.lostLink = "Essa conta acabou de ser ligada a outro lançamento; este ficou como gasto avulso.";
        json::removeMember(tx, "settles");
        json::removeMember(tx, "settlesPaid");
        newKey.clear();
      }
    }

    // Before writing: the stored link's effects go, and a link the person removed stays refused.
    if (stored && !oldKey.empty() && oldKey != newKey) {
      unlinkedState(log, *stored);
      listAdd(tx, "notSettles", oldKey);
      json::removeMember(tx, "settlesAmount");
    }
    log.put("transactions", tx);

    if (accepted) {
      json::removeMember(*log.edit("transactions", id), "settlesPaid");
      linkPayment(log, id, *accepted);
    } else if (stored && !newKey.empty() && newKey == oldKey &&
               std::fabs(json::getNumber(tx, "amount") - json::getNumber(*stored, "amount")) > 0.004) {
      // Same key but an amount that moved by more than 0.004: going from 10.00 to 10.01 differs by
      // 0.01 and refreshes the linked amount; going from 10.00 to 10.003 does not.
      refreshLinkedAmount(log, id);
    }

    std::string oldReceives = stored ? std::string(json::getText(*stored, "receives")) : std::string();
    std::string nowReceives(json::getText(tx, "receives"));
    // The month the transaction left is recounted. The month it now points at is recounted when
    // the link changed, the amount moved or the transaction is new.
    if (!oldReceives.empty() && oldReceives != nowReceives)
      refreshIncomeMonth(log, middleOf(oldReceives), tailOf(oldReceives));
    bool amountMoved = stored && std::fabs(json::getNumber(tx, "amount") - json::getNumber(*stored, "amount")) > 0.004;
    if (!nowReceives.empty() && (nowReceives != oldReceives || amountMoved || !stored))
      refreshIncomeMonth(log, middleOf(nowReceives), tailOf(nowReceives));

    // Read again after the log edits above, since linkPayment and the refreshes work on the stored
    // record by id.
    const json::object& saved = *recordIn(doc, "transactions", id);
    // Each pair kind is compared against the initial copy, so partners are freed only when this
    // edit dropped or changed that pair id.
    breakPair(log, initial, saved, "transfer", "notTransfer", false);
    breakPair(log, initial, saved, "reversal", "notReversal", false);
    breakPair(log, initial, saved, "loanPair", "notLoan", true);

    out.saved = *recordIn(doc, "transactions", id);
    out.before = log.records();
    out.listsAdded = log.listsAdded();
    // An edit that changes nothing is still answered, but stores nothing.
    bool changed = out.isNew || !stored || *stored != out.saved || out.before.size() > 1;
    return changed;
  });
  return out;
}

std::optional<SaveOutcome> removeTransaction(Store& store, const std::string& id) {
  store.requireWritable();
  std::optional<SaveOutcome> out;
  // Returns false when the id is absent, leaving out empty so the caller sees nothing to undo.
  store.change({"transactions", "bills", "purchases", "incomes", "dismissedExternal"}, false, [&](json::object& doc) {
    EditLog log(doc);
    const json::object* found = recordIn(doc, "transactions", id);
    if (!found) return false;
    SaveOutcome o;
    o.id = id;
    o.saved = *found;
    withoutTransaction(log, id, true);
    o.before = log.records();
    o.listsAdded = log.listsAdded();
    out = std::move(o);
    return true;
  });
  return out;
}

}  // namespace lorva
