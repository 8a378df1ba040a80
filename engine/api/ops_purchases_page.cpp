// The purchases page's operations: its view model and a plan's detail sheet (cached per store state),
// the editor (open, the facts beside its fields, save), removing a plan, ticking one installment, and the
// "Posso parcelar?" dialog. Save and removal are one store change each and answer with an undo token.
#include "engine/api/args.h"
#include "engine/api/integer_args.h"
#include "engine/api/op_groups.h"
#include "engine/api/page_actions.h"
#include "engine/api/plan_scope.h"
#include "engine/api/undo_tokens.h"
#include "engine/api/views/view_cache.h"
#include "engine/api/views/view_purchases.h"
#include "engine/capture/picker_options.h"
#include "engine/core/catalogue.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/installments.h"
#include "engine/plan/purchase_editor.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

#include <algorithm>

namespace lorva::api {
namespace {

// A non-null `month` argument wins. Otherwise the store's month is used, and when that is empty,
// the clock's current month.
std::string monthArg(Engine& e, const json::object& a) {
  if (a.contains("month") && !a.at("month").is_null()) return argMonth(a, "month");
  return e.store().month().empty() ? e.clock().currentMonth() : e.store().month();
}

// A form without an id is a new purchase and gives nullptr. An id that names no stored purchase
// throws.
const json::object* storedPurchase(Engine& e, const PurchaseFormValues& form) {
  if (!form.id) return nullptr;
  const json::object* found = findRecord(e.store().data(), "purchases", *form.id);
  if (!found) throw UserError("Compra não encontrada.", "id");
  return found;
}

json::value openEditor(Engine& e, const json::object& a) {
  const json::value& doc = e.store().data();
  const json::object* stored = nullptr;
  // Without an `id`, `stored` stays null and the editor opens blank.
  if (std::optional<std::string> id = optText(a, "id")) {
    stored = findRecord(doc, "purchases", *id);
    if (!stored) throw UserError("Compra não encontrada.", "id");
  }
  // The form is filled from the stored record, or from defaults based on today for a new purchase.
  json::object form = purchaseFormOf(stored, e.clock().todayIso());
  PlanScope scope(e);
  // The facts are computed from the form just built, read back through readPurchaseForm, so they
  // describe exactly the fields sent. `isNew` is true only when no stored record was found.
  return json::object{{"form", form},
                      {"isNew", stored == nullptr},
                      {"facts", purchaseFormFacts(scope.book(), stored, readPurchaseForm(form))},
                      {"options", json::object{{"categories", categoryOptions(doc, true)},
                                               {"cards", institutionOptions(doc, {"card"}, {})},
                                               {"accounts", institutionOptions(doc, {"bank", "wallet"}, {})},
                                               {"methods", methodOptions("purchase")},
                                               {"kinds", expenseKinds()}}}};
}

json::value savePurchase(Engine& e, const json::object& a) {
  PurchaseFormValues form = readPurchaseForm(argObject(a, "form"));
  const json::object* stored = storedPurchase(e, form);
  // The PlanScope lives only inside this immediately invoked lambda, so it is gone before
  // e.store().change runs below.
  PurchaseSaved saved = [&] {
    PlanScope scope(e);
    return savePurchaseForm(scope.book(), stored, form, newId());
  }();
  // The id comes from the saved record, which covers both a new purchase and an edited one.
  std::string id(json::getText(saved.record, "id"));
  UndoEntry undo;
  // The undo entry keeps the record as it is before the change, so it is taken before the store is
  // touched.
  undo.records.push_back(recordBefore(e, "purchases", id));
  e.store().change({"purchases"}, false, [&](json::object& doc) {
    json::value& listValue = doc["purchases"];
    // A `purchases` member that is absent or not an array is reset to an empty array first.
    if (!listValue.is_array()) listValue = json::array();
    json::array& list = listValue.get_array();
    auto at =
        std::find_if(list.begin(), list.end(), [&](const json::value& v) { return json::getText(v, "id") == id; });
    // An existing record is replaced where it stands, keeping its position in the list. A new one
    // is appended.
    if (at != list.end()) *at = saved.record;
    else list.push_back(saved.record);
    return true;
  });
  // The undo token is registered only after the change has gone through.
  std::string token = e.component<UndoTokens>().add(std::move(undo));
  return json::object{
      {"id", id},
      {"toast", json::object{{"text", saved.toastText}, {"parts", saved.toastParts}, {"tone", "success"}}},
      {"undo", token}};
}

json::value removePurchase(Engine& e, const json::object& a) {
  std::string id = argText(a, "purchase");
  // The record is fetched up front so the answer can still name the purchase after it leaves the
  // list.
  json::object record = storedRecord(e, "purchases", id, "purchase");
  UndoEntry undo;
  undo.records.push_back(recordBefore(e, "purchases", id));
  // The owner key "purchase:<id>" and the removal time go into the undo entry along with the
  // record.
  undo.attachmentOwner = "purchase:" + id;
  undo.removedAt = e.clock().nowMs();
  e.store().change({"purchases"}, false, [&](json::object& doc) {
    json::array& list = doc["purchases"].get_array();
    // This relies on storedRecord having found the id above, so find_if lands on an element before
    // erase runs.
    list.erase(
        std::find_if(list.begin(), list.end(), [&](const json::value& v) { return json::getText(v, "id") == id; }));
    return true;
  });
  // The answer is the toast `"<name>" excluída.` in the info tone, together with the undo entry.
  return actionAnswer(e, "\"" + json::getString(record, "name") + "\" excluída.", "info", std::move(undo));
}

// One installment of the grid: refused when the linked card's invoice already decides it, else the
// mark-paid flow of the month plan (with its hints, confirmation and undo).
json::value toggleInstallment(Engine& e, const json::object& a) {
  std::string id = argText(a, "purchase");
  std::string key, month;
  {
    // The PlanScope ends with this block, before the delegated toggle runs.
    PlanScope scope(e);
    const json::object* p = scope.book().purchase(id);
    if (!p) throw UserError("Compra não encontrada.", "purchase");
    // `i` must index an existing installment: with 6 installments, 0..5.
    int i = argInteger(a, "i", 0, installmentCount(*p) - 1);
    // An installment that bankInstallmentPaid reports as settled by the connected card's invoice
    // cannot be toggled here.
    if (bankInstallmentPaid(*p, scope.book())[static_cast<size_t>(i)])
      throw UserError(
          "Conferido pelo banco: no cartão conectado, o pago das parcelas já faturadas vem da fatura e "
          "não pode ser alterado aqui.",
          "i");
    // The payable key of an installment, for example "inst:p1:2" for index 2 of purchase p1.
    key = "inst:" + id + ":" + std::to_string(i);
    // The first seven characters of the ISO due date are its year-month part, which becomes the
    // month of the toggle.
    month = installmentDueDate(*p, i, scope.book()).substr(0, 7);
  }
  json::object args{{"payable", key}, {"month", month}, {"confirmed", optBool(a, "confirmed", false)}};
  // Delegates to the registered "togglePaidWithUndo" operation, whose hints, confirmation and undo
  // then apply unchanged.
  return operations().find("togglePaidWithUndo")->run(e, args);
}

PurchaseInput simulatorInput(const json::object& given) {
  PurchaseInput in;
  // The date is read only when text is given there, and that text must then pass as a date.
  if (optText(given, "date")) in.date = argDate(given, "date");
  // `count` defaults to 3 and must be within 1..48.
  in.count = optNumber(given, "count").value_or(3);
  if (in.count < 1 || in.count > 48) throw UserError("Informe de 1 a 48 parcelas.", "count");
  in.cardId = optText(given, "cardId");
  in.installment = optNumber(given, "installment");
  in.total = optNumber(given, "total").value_or(0);
  // The amount checked is the installment value when given, else the total. `!(typed > 0)` also
  // refuses NaN.
  double typed = in.installment.value_or(in.total);
  if (!(typed > 0)) throw UserError("Informe um valor acima de zero.", "total");
  if (typed > 99999999999.0) throw UserError("Valor fora do limite.", "total");
  in.name = optText(given, "name").value_or("");
  // size() counts bytes, so the 200 limit is in bytes, not characters.
  if (in.name.size() > 200) throw UserError("Texto longo demais.", "name");
  in.withSpending = optBool(given, "withSpending", false);
  return in;
}

}  // namespace

void registerPurchasesPageOps(Registry& r) {
  r.add("view.purchases", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = monthArg(e, a);
    // Cached under "purchases|<month>", so each month has its own entry.
    return views::cachedView(e, "purchases|" + month, [&] {
      PlanScope scope(e);
      return views::purchasesView(scope.book(), month);
    });
  });
  r.add("view.purchase", {"id", "month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string id = argText(a, "id");
    std::string month = monthArg(e, a);
    // The cache key carries both the id and the month, for example "purchase|p1|<month>".
    return views::cachedView(e, "purchase|" + id + "|" + month, [&] {
      PlanScope scope(e);
      return views::purchaseDetailView(scope.book(), id, month);
    });
  });
  r.add("purchaseEditor", {"id"}, openEditor);
  r.add("purchaseFormFacts", {"form"}, [](Engine& e, const json::object& a) -> json::value {
    PurchaseFormValues form = readPurchaseForm(argObject(a, "form"));
    // The stored purchase comes from the form's own id; an id that names no purchase throws before
    // any facts are built.
    const json::object* stored = storedPurchase(e, form);
    PlanScope scope(e);
    return purchaseFormFacts(scope.book(), stored, form);
  });
  r.add("savePurchase", {"form"}, savePurchase);
  r.add("removePurchase", {"purchase"}, removePurchase);
  r.add("togglePurchaseInstallment", {"purchase", "i", "confirmed"}, toggleInstallment);
  r.add("purchaseSimulator", {"input"}, [](Engine& e, const json::object& a) -> json::value {
    PurchaseInput in = simulatorInput(argObject(a, "input"));
    PlanScope scope(e);
    // The simulator answers from the month plan and does not change the store.
    return views::simulatorView(scope.monthPlan(), in);
  });
}

}  // namespace lorva::api
