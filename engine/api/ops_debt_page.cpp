// The debts page's operations: its view model, the payoff simulator, the editor's preview and save (the
// debt and its installment bill as one change), and deleting a debt with its bill stopped. Saving and
// deleting answer with an undo token that puts both records back.
#include <algorithm>
#include <cmath>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/undo_tokens.h"
#include "engine/api/views/view_cache.h"
#include "engine/api/views/wealth_views.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/plan/debt_editor.h"
#include "engine/plan/debt_link.h"
#include "engine/plan/debts.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// A record as it is now (null when absent) and its place, for undo.
RecordBefore before(const json::value& doc, const std::string& collection, const std::string& id) {
  // Scans the collection in order and stops at the first record whose id matches, giving its
  // position and a copy of it. When nothing matches, the place is the list's size and the record
  // is null: with three debts and an unknown id, the place is 3.
  const json::array& list = json::getArray(doc, collection);
  for (size_t i = 0; i < list.size(); ++i)
    if (json::getText(list[i], "id") == id) return {collection, id, i, list[i]};
  return {collection, id, list.size(), nullptr};
}

// Upserts by id. A member that is missing or not an array is replaced by an empty array first. The
// first record with the same id is overwritten where it stands, so its position is kept. Any other
// record is appended at the end.
void putRecord(json::object& doc, const std::string& collection, const json::object& record) {
  json::value& listValue = doc[collection];
  if (!listValue.is_array()) listValue = json::array();
  json::array& list = listValue.get_array();
  std::string_view id = json::getText(record, "id");
  auto at = std::find_if(list.begin(), list.end(), [&](const json::value& v) { return json::getText(v, "id") == id; });
  if (at != list.end()) *at = record;
  else list.push_back(record);
}

// Does nothing when the collection is missing or not an array. Only the first record with the id
// is erased, so a duplicate id would stay.
void dropRecord(json::object& doc, const std::string& collection, std::string_view id) {
  json::value& listValue = doc[collection];
  if (!listValue.is_array()) return;
  json::array& list = listValue.get_array();
  auto at = std::find_if(list.begin(), list.end(), [&](const json::value& v) { return json::getText(v, "id") == id; });
  if (at != list.end()) list.erase(at);
}

// A toast whose parts list holds just the plain text, alongside the text and tone.
json::value toastOf(const std::string& text, std::string_view tone) {
  return json::object{{"text", text}, {"parts", json::array{json::object{{"t", text}}}}, {"tone", tone}};
}

// saveDebtForm works out the debt, and possibly a bill to write or a bill id to remove, from the
// current document. Nothing is written until the store change below.
json::value saveDebt(Engine& e, const json::object& a) {
  const json::object& form = argObject(a, "form");
  const std::string today = e.clock().todayIso();
  DebtSave save = saveDebtForm(e.store().data(), form, today);
  std::string debtId(json::getText(save.debt, "id"));
  UndoEntry undo;
  // The undo snapshots are read from the document before the change runs; taken afterwards, they
  // would hold the new values and undo would restore nothing.
  undo.records.push_back(before(e.store().data(), "debts", debtId));
  if (save.bill)
    undo.records.push_back(before(e.store().data(), "bills", std::string(json::getText(*save.bill, "id"))));
  if (save.removedBill) undo.records.push_back(before(e.store().data(), "bills", *save.removedBill));
  // Only the collections this save touches are named; "bills" joins only when a bill is written or
  // removed.
  std::vector<std::string> members{"debts"};
  if (save.bill || save.removedBill) members.push_back("bills");
  // The callback always returns true, so the change is always applied. The debt is written first,
  // then the bill is written or dropped.
  e.store().change(members, false, [&](json::object& doc) {
    putRecord(doc, "debts", save.debt);
    if (save.bill) putRecord(doc, "bills", *save.bill);
    if (save.removedBill) dropRecord(doc, "bills", *save.removedBill);
    return true;
  });
  // The undo token covers the debt and whichever bill records were snapshotted above.
  std::string token = e.component<UndoTokens>().add(std::move(undo));
  return json::object{{"id", debtId}, {"toast", toastOf(save.toast, "success")}, {"undo", token}};
}

// Throws a UserError tied to the "debt" field when no debt has that id. The id is the only
// argument used.
json::value removeDebt(Engine& e, const json::object& a) {
  std::string id = argText(a, "debt");
  const json::value& doc = e.store().data();
  const json::object* debt = findRecord(doc, "debts", id);
  if (!debt) throw UserError("Dívida não encontrada.", "debt");
  // debtLink resolves the installment bill tied to this debt, if any. The bill is only touched
  // when the link is both marked linked and actually has a bill.
  DebtLink link = debtLink(doc, *debt);
  UndoEntry undo;
  undo.records.push_back(before(doc, "debts", id));
  std::optional<json::object> bill;
  bool dropBill = false;
  // stopBill decides the bill's fate as of today. "removed" drops the bill. "kept" leaves it
  // untouched, with no undo record and no write. Any other outcome writes the held copy back over
  // the stored bill.
  if (link.linked && link.bill) {
    bill = *link.bill;
    BillStop stop = stopBill(*bill, e.clock().todayIso());
    dropBill = stop == BillStop::removed;
    if (stop == BillStop::kept) bill.reset();
    if (bill) undo.records.push_back(before(doc, "bills", std::string(json::getText(*bill, "id"))));
  }
  // The name is copied out now because `debt` points into the document, which the change below
  // rewrites by erasing that record.
  std::string name(json::getText(*debt, "name"));
  std::vector<std::string> members{"debts"};
  if (bill) members.push_back("bills");
  e.store().change(members, false, [&](json::object& d) {
    dropRecord(d, "debts", id);
    if (bill && dropBill) dropRecord(d, "bills", json::getText(*bill, "id"));
    else if (bill) putRecord(d, "bills", *bill);
    return true;
  });
  std::string token = e.component<UndoTokens>().add(std::move(undo));
  return json::object{{"toast", toastOf("\"" + name + "\" excluída.", "info")}, {"undo", token}};
}

}  // namespace

// Registers the page's five operations. The lists name the arguments each one accepts.
void registerDebtPageOps(Registry& r) {
  r.add("view.debts", {}, [](Engine& e, const json::object&) -> json::value {
    // The debts view is cached under the fixed key "debts". The builder only runs when
    // views::cachedView has no usable entry.
    return views::cachedView(e, "debts", [&] {
      const json::value& doc = e.store().data();
      return views::debtsView(doc, debtsWithBills(doc), e.clock().todayIso());
    });
  });
  r.add("view.debtPayoff", {"extra"}, [](Engine& e, const json::object& a) -> json::value {
    // Extra defaults to 200 per month here, unlike payoffPlan's default of 0. Negative amounts and
    // amounts above 1e12 are refused.
    double extra = optNumber(a, "extra").value_or(200);
    if (extra < 0 || extra > 1e12) throw UserError("Informe um valor extra de zero ou mais.", "extra");
    // The cache key carries the extra amount in its JSON form, so each distinct amount (say 200
    // and 350) gets its own cached simulation.
    return views::cachedView(e, "debtPayoff|" + json::stringify(json::value(extra)),
                             [&] { return views::payoffView(debtsWithBills(e.store().data()), extra); });
  });
  // The preview reads the document and today's date and writes nothing; only saveDebt stores the
  // form.
  r.add("debtFormPreview", {"form"}, [](Engine& e, const json::object& a) -> json::value {
    return debtFormPreview(e.store().data(), argObject(a, "form"), e.clock().todayIso());
  });
  r.add("saveDebt", {"form"}, saveDebt);
  r.add("removeDebt", {"debt"}, removeDebt);
}

}  // namespace lorva::api
