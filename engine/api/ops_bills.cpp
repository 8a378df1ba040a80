// The bill editor and the month value dialog: opening the editor (a stored bill or a new one), its
// rule-bearing actions and the facts the form shows, the save (the bill, and the payments of a moved
// one-month bill, as one store change), and one month's value.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/api/undo_tokens.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/view_bills.h"
#include "engine/api/views/view_cache.h"
#include "engine/capture/bill_editor.h"
#include "engine/capture/bill_save.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/services.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/card_text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

#include <algorithm>
#include <cmath>

namespace lorva::api {
namespace {

// Scans the document's bills in order and returns a copy of the first whose id matches, or
// nullopt. Callers use it to tell a stored bill from a new one and to refuse ids removed
// elsewhere.
std::optional<json::value> storedBill(Engine& e, std::string_view id) {
  for (const json::value& b : json::getArray(e.store().data(), "bills"))
    if (json::getText(b, "id") == id) return b;
  return std::nullopt;
}

const json::object& stateArg(const json::object& a) {
  const json::object& state = argObject(a, "state");
  // A missing `bill` is checked as a default value, so it fails the same plain-object test as a
  // non-object one and raises the same error.
  if (!json::isPlainObject(json::field(state, "bill") ? *json::field(state, "bill") : json::value()))
    throw UserError("Despesa inválida.", "state");
  return state;
}

// The choices of the form's pickers, each {value, label}.
json::object editorOptions(const json::value& doc) {
  auto option = [](std::string_view value, std::string_view label) {
    return json::object{{"value", value}, {"label", label}};
  };
  // Every picker except kinds starts with an empty choice; services uses "none" as that choice's
  // value instead of an empty string.
  json::array kinds, categories{option("", "Sem categoria")}, methods{option("", "Não informado")},
      institutions{option("", "Nenhuma")}, services{option("none", "Nenhum")};
  for (const json::value& k : expenseKinds())
    kinds.push_back(option(json::getText(k, "key"), json::getText(k, "label")));
  // Categories without an id, or in the "futuro" group, are not offered.
  for (const json::value& c : json::getArray(doc, "categories"))
    if (json::hasText(c, "id") && json::getText(c, "group") != "futuro")
      categories.push_back(option(json::getText(c, "id"), json::getText(c, "name")));
  // Only methods listed for bills that paymentMethod also resolves are offered; an unresolved key
  // is skipped.
  for (const std::string& key : methodsByUse("bill"))
    if (const json::object* m = paymentMethod(key)) methods.push_back(option(key, json::getText(*m, "label")));
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (json::hasText(i, "id")) institutions.push_back(option(json::getText(i, "id"), json::getText(i, "name")));
  // Catalogue services come first, then the document's custom services that have a key.
  for (const json::value& s : serviceCatalogue())
    services.push_back(option(json::getText(s, "key"), json::getText(s, "name")));
  for (const json::value& s : json::getArray(doc, "customServices"))
    if (json::hasText(s, "key")) services.push_back(option(json::getText(s, "key"), json::getText(s, "name")));
  return json::object{{"kinds", std::move(kinds)},
                      {"categories", std::move(categories)},
                      {"methods", std::move(methods)},
                      {"institutions", std::move(institutions)},
                      {"services", std::move(services)}};
}

// The state is taken by value, so the action works on a copy and the answer carries the result.
// The stored bill, if any, gives the action and the facts the version in the store.
json::value editorAnswer(Engine& e, json::object state, const std::optional<json::object>& action) {
  std::string id = json::getString(json::getObject(state, "bill"), "id");
  std::optional<json::value> stored = storedBill(e, id);
  // ctx keeps a pointer into `stored`, which lives until the function returns. linkedCard starts
  // false and is set only after the action runs.
  EditorContext ctx{&e.store().data(), stored ? &*stored : nullptr, false, e.clock().todayIso()};
  if (action) state = applyEditorAction(state, *action, ctx);
  // The card link is checked on the bill after the action, since the action may have changed the
  // fields that link it.
  ctx.linkedCard = CardForBill(e.store().data())(json::getObject(state, "bill")) != nullptr;
  json::object facts = editorFacts(state, ctx);
  // The picker options are rebuilt from the current document on every answer, so categories or
  // institutions added meanwhile appear.
  return json::object{
      {"state", std::move(state)}, {"facts", std::move(facts)}, {"options", editorOptions(e.store().data())}};
}

json::value toast(std::string text, std::string_view tone) {
  return json::object{{"text", std::move(text)}, {"tone", tone}};
}

json::value saveBill(Engine& e, const json::object& a) {
  const json::object& state = stateArg(a);
  BillEdit edit;
  edit.working = json::getObject(state, "bill");
  edit.initial = json::getObject(state, "initial");
  std::string id = json::getString(edit.working, "id");
  edit.stored = storedBill(e, id);
  // A bill missing from the store is saved only when the state marks it new, so editing a bill
  // deleted elsewhere does not bring it back.
  if (!edit.stored && !json::isTrue(state, "isNew"))
    throw UserError("Esta despesa foi excluída em outro lugar.", "bill");
  edit.amountAtOpening = json::getNumber(state, "amountAtOpening");
  edit.amountEdited = json::isTrue(state, "amountEdited");
  // Any changeMode other than "correcao", an absent one included, counts as Reajuste.
  edit.change = json::getText(state, "changeMode") == "correcao" ? PriceChange::Correcao : PriceChange::Reajuste;
  edit.changeFrom = json::getString(state, "changeFrom");
  // markPaid is taken only when it is a boolean; otherwise BillEdit's own default stands.
  if (const json::value* m = json::field(state, "markPaid"); m && m->is_bool()) edit.markPaid = m->get_bool();
  BillSaved saved = billToSave(edit, e.clock().todayIso());
  // Newness follows the store, not the state's flag: a bill saved twice from the same new state is
  // updated the second time.
  bool isNew = !edit.stored;
  bool once = json::getText(saved.bill, "recurrence") == "once";
  std::string name = json::getString(saved.bill, "name");

  // The bill and the payments of its old month move together: a failure leaves both as they were.
  std::vector<std::string> members{"bills"};
  // Transactions join the change only when payments must be relinked, so a plain edit touches the
  // bills alone.
  if (!saved.relink.empty()) members.push_back("transactions");
  // The count before the change is where push_back places a new bill: with 3 bills stored, the new
  // one lands at index 3. The undo entry records that position.
  size_t index = json::getArray(e.store().data(), "bills").size();
  e.store().change(members, false, [&](json::object& doc) {
    json::value& billsValue = doc["bills"];
    if (!billsValue.is_array()) billsValue = json::array();
    json::array& bills = billsValue.get_array();
    auto at =
        std::find_if(bills.begin(), bills.end(), [&](const json::value& v) { return json::getText(v, "id") == id; });
    // An existing bill is replaced in place and keeps its position; otherwise the saved bill is
    // appended.
    if (at != bills.end()) *at = saved.bill;
    else bills.push_back(saved.bill);
    if (!saved.relink.empty()) {
      json::value& txs = doc["transactions"];
      // Relinking happens only when the document has a transactions array; otherwise the bill is
      // still saved.
      if (txs.is_array()) relinkSettles(txs.get_array(), saved.relink);
    }
    return true;
  });
  // Only a new bill gets an undo token; an edit answers with its toast alone.
  if (!isNew)
    return json::object{{"id", id},
                        {"toast", toast(once ? "Conta do mês atualizada." : "Despesa atualizada.", "success")}};
  UndoEntry entry;
  entry.records.push_back({"bills", id, index, nullptr});
  // The attachment owner uses the same "bill:" prefix that the attachment operations accept, so
  // undoing the bill can reach its files.
  entry.attachmentOwner = "bill:" + id;
  entry.removedAt = e.clock().nowMs();
  std::string token = e.component<UndoTokens>().add(std::move(entry));
  return json::object{
      {"id", id},
      {"toast", toast((once ? "Conta do mês cadastrada: " : "Despesa cadastrada: ") + name + ".", "success")},
      {"undo", token}};
}

// Writes or clears one month's override on a stored bill. `reset` clears; otherwise the given
// value is stored, rounded to cents.
json::value setMonthValue(Engine& e, const json::object& a, bool reset) {
  json::value bill = argRecord(e, a, "bill", "bills");
  std::string id = json::getString(bill, "id");
  // The bill argument must also exist in the store, not merely resolve.
  if (!storedBill(e, id)) throw UserError("Despesa não encontrada.", "bill");
  std::string month = argMonth(a, "month");
  double base = priceFor(bill, month);
  double value = 0;
  if (!reset) {
    value = argNumber(a, "value");
    if (value < 0) throw UserError("Informe um valor válido.", "value");
    // A value within half a cent of the bill's normal price for that month is treated as a reset.
    // With a base of 120.00, a value of 120.004 removes the override instead of storing one.
    reset = std::abs(value - base) < 0.005;
  }
  bool changed = false;
  e.store().change({"bills"}, false, [&](json::object& doc) {
    for (json::value& b : doc["bills"].get_array()) {
      if (json::getText(b, "id") != id) continue;
      json::object& record = b.get_object();
      json::value& overrides = record["overrides"];
      if (!overrides.is_object()) overrides = json::object();
      if (reset) {
        // Clearing reports a change only when the month had an override to remove.
        changed = json::removeMember(overrides.get_object(), month);
      } else {
        const json::value* was = json::field(overrides.get_object(), month);
        // The comparison uses the rounded value, so re-entering an amount that rounds to the
        // stored one reports no change.
        changed = !was || *was != json::value(roundCents(value));
        overrides.get_object()[month] = roundCents(value);
      }
      break;
    }
    // Like the other store changes in these files, the callback returns whether it altered
    // anything.
    return changed;
  });
  std::string text = reset ? "Valor normal restaurado." : "Valor de " + views::monthName(month) + " ajustado.";
  return json::object{{"changed", changed}, {"toast", toast(std::move(text), "success")}};
}

}  // namespace

void registerBillOps(Registry& r) {
  // Opens the editor: `bill` (a stored bill or its id), or a new one of `recurrence` and `kind` for
  // `month`; with `state`, applies `action` (optional) and answers the facts of the new state.
  r.add("billEditor", {"bill", "recurrence", "kind", "month", "state", "action"},
        [](Engine& e, const json::object& a) -> json::value {
          // With `state`, the editor is recomputed instead of opened; a null `action` counts as no
          // action.
          if (a.contains("state")) {
            std::optional<json::object> action;
            if (a.contains("action") && !a.at("action").is_null()) action = argObject(a, "action");
            return editorAnswer(e, stateArg(a), action);
          }
          std::string today = e.clock().todayIso();
          if (a.contains("bill") && !a.at("bill").is_null()) {
            json::value bill = argRecord(e, a, "bill", "bills");
            // An existing bill must be in the store to be edited, even if `bill` was given as a
            // full record.
            if (!storedBill(e, json::getString(bill, "id"))) throw UserError("Despesa não encontrada.", "bill");
            return editorAnswer(e, openEditorState(bill, false, today), std::nullopt);
          }
          // A new bill defaults to today's month, monthly recurrence and the fixed kind, and gets
          // a fresh id.
          std::string month = a.contains("month") && !a.at("month").is_null() ? argMonth(a, "month") : monthOf(today);
          std::string recurrence = optText(a, "recurrence").value_or("monthly");
          std::string kind = optText(a, "kind").value_or("fixed");
          json::value bill = newBillTemplate(newId(), recurrence, kind, month);
          return editorAnswer(e, openEditorState(bill, true, today), std::nullopt);
        });
  r.add("saveBill", {"state"}, saveBill);
  r.add("view.bills", {"month", "tipo", "search", "category", "institution", "method"},
        [](Engine& e, const json::object& a) -> json::value {
          // Month precedence is the argument, then the store's month when it is not empty, then
          // the clock's current month.
          std::string month = a.contains("month") && !a.at("month").is_null() ? argMonth(a, "month")
                              : e.store().month().empty()                     ? e.clock().currentMonth()
                                                                              : e.store().month();
          views::BillFilters f{optText(a, "search").value_or(""), optText(a, "category").value_or(""),
                               optText(a, "institution").value_or(""), optText(a, "method").value_or("")};
          std::string kind = optText(a, "tipo").value_or("");
          // The filter texts are joined with a separator unlikely to be typed, so different filter
          // sets give different keys: search "ab" with no category differs from search "a" with
          // category "b".
          std::string key = "bills|" + month + "|" + kind + "|" + f.search + "\x1f" + f.category + "\x1f" +
                            f.institution + "\x1f" + f.method;
          return views::cachedView(e, key, [&] {
            // The plan scope is built inside the callback handed to cachedView.
            PlanScope scope(e);
            return views::billsView(scope.monthPlan(), month, kind, f);
          });
        });
  r.add("view.bill", {"id", "month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string id = argText(a, "id");
    // Unlike view.bills, an absent month here falls back straight to the clock's current month,
    // not the store's month.
    std::string month =
        a.contains("month") && !a.at("month").is_null() ? argMonth(a, "month") : e.clock().currentMonth();
    return views::cachedView(e, "bill|" + id + "|" + month, [&] {
      PlanScope scope(e);
      return views::billDetailView(scope.monthPlan(), id, month);
    });
  });
  // Setting and resetting share setMonthValue; the reset form reads no `value` argument.
  r.add("setBillMonthValue", {"bill", "month", "value"},
        [](Engine& e, const json::object& a) -> json::value { return setMonthValue(e, a, false); });
  r.add("resetBillMonthValue", {"bill", "month"},
        [](Engine& e, const json::object& a) -> json::value { return setMonthValue(e, a, true); });
}

}  // namespace lorva::api
