// The transaction editor, the quick entry and the transactions page as operations. The face holds the
// editor's working copy and asks the engine for every reshaping of it (auto-fill, type, roles, links),
// so the rules stay here; the save and the removal are one store change each, with undo.
#include <set>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/undo_tokens.h"
#include "engine/api/views/transactions_view.h"
#include "engine/api/views/view_cache.h"
#include "engine/capture/editor_offers.h"
#include "engine/capture/payment_links.h"
#include "engine/capture/picker_options.h"
#include "engine/capture/record_builder.h"
#include "engine/capture/transaction_save.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/incomes.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// The fields the editor's form may set directly, with the JSON kind each must have.
const std::set<std::string_view> kTextFields{"description",   "date",  "categoryId", "kind", "method",
                                             "institutionId", "payer", "icon",       "color"};

// Returns a copy of the named object only if it has an id, a type of "expense" or "income", and a
// JSON depth of at most 8. Any failure throws before the editor's rules see the object.
json::object transactionArg(const json::object& a, std::string_view name) {
  json::object tx = argObject(a, name);
  if (!json::hasText(tx, "id")) throw UserError("Lançamento sem identificação.", std::string(name));
  std::string_view type = json::getText(tx, "type");
  if (type != "expense" && type != "income") throw UserError("Escolha entre gasto e entrada.", "type");
  if (json::depth(json::value(tx)) > 8) throw UserError("Lançamento malformado.", std::string(name));
  return tx;
}

// Offers are worked out against the month plan held by a PlanScope, from both the working copy and
// the record as first opened.
json::value offersFor(Engine& e, const json::object& working, const json::object& initial) {
  PlanScope scope(e);
  return editorOffers(scope.monthPlan(), working, initial);
}

// Option lists for the pickers. Accounts are bank and wallet institutions, cards are card
// institutions, and "institutions" has no kind filter.
json::object pickerOptions(const json::value& doc) {
  return json::object{{"categories", categoryOptions(doc, true)},
                      {"accounts", institutionOptions(doc, {"bank", "wallet"}, {})},
                      {"cards", institutionOptions(doc, {"card"}, {})},
                      {"institutions", institutionOptions(doc, {}, {})},
                      {"expenseMethods", methodOptions("expense")},
                      {"incomeMethods", methodOptions("income")},
                      {"kinds", expenseKinds()}};
}

// This toast carries only text and tone, with no parts list.
json::value toastOf(std::string text, std::string_view tone) {
  return json::object{{"text", std::move(text)}, {"tone", tone}};
}

// Copies each record's before-state into the undo entry. A listsAdded entry of the form
// "dismissedExternal\t<value>" contributes the text after its first tab; if there are several, the
// last one wins.
std::string undoFrom(Engine& e, const SaveOutcome& o, bool removal) {
  UndoEntry entry;
  for (const RecordWas& r : o.before) entry.records.push_back({r.collection, r.id, r.index, r.before});
  for (const std::string& added : o.listsAdded)
    if (added.starts_with("dismissedExternal\t")) entry.dismissedAdded = added.substr(added.find('\t') + 1);
  // Removals also tag the entry with the transaction's attachment owner ("transaction:" plus the
  // id) and the removal time in milliseconds.
  if (removal) {
    entry.attachmentOwner = "transaction:" + o.id;
    entry.removedAt = e.clock().nowMs();
  }
  return e.component<UndoTokens>().add(std::move(entry));
}

// With an id, the stored transaction is opened and a missing id throws. Without one, a new record
// is built: its type defaults to "expense", its date to today, and prefillNew fills it from the
// document.
json::value editorOpen(Engine& e, const json::object& a) {
  const json::value& doc = e.store().data();
  std::optional<std::string> id = optText(a, "id");
  json::object tx;
  bool isNew = true;
  if (id) {
    const json::object* found = findRecord(doc, "transactions", *id);
    if (!found) throw UserError("Lançamento não encontrado.", "id");
    tx = *found;
    isNew = false;
  } else {
    std::string type = optText(a, "type").value_or("expense");
    if (type != "expense" && type != "income") throw UserError("Escolha entre gasto e entrada.", "type");
    std::string date = a.contains("date") && !a.at("date").is_null() ? argDate(a, "date") : e.clock().todayIso();
    tx = prefillNew(doc, newTransaction(newId(), date, type));
  }
  // At opening, working and initial are the same record and memory is empty. The face sends all
  // three back on every editor.update.
  return json::object{{"working", tx},
                      {"initial", tx},
                      {"memory", json::object()},
                      {"isNew", isNew},
                      {"offers", offersFor(e, tx, tx)},
                      {"options", pickerOptions(doc)}};
}

// Applies one action to the working copy, then validates it and recomputes the offers. Memory is
// only taken from the arguments when it is an object.
json::value editorUpdate(Engine& e, const json::object& a) {
  json::object working = transactionArg(a, "working");
  json::object initial = transactionArg(a, "initial");
  json::object memory =
      a.contains("memory") && a.at("memory").is_object() ? a.at("memory").as_object() : json::object();
  bool isNew = optBool(a, "isNew", false);
  std::string action = optText(a, "action").value_or("none");
  const json::value& doc = e.store().data();
  if (action == "set") {
    std::string field = argText(a, "field");
    const json::value& value = argValue(a, "value");
    // Amounts must lie between 0 and 99,999,999,999 and are rounded to cents, so 12.345 would be
    // stored as roundCents(12.345).
    if (field == "amount") {
      double x = argNumber(a, "value");
      if (x < 0 || x > 99999999999.0) throw UserError("Valor fora do limite.", "amount");
      working["amount"] = roundCents(x);
    } else if (kTextFields.count(field)) {
      if (!value.is_null() && !value.is_string()) throw UserError("Valor inválido para " + field + ".", field);
      if (value.is_string() && value.as_string().size() > 500) throw UserError("Texto longo demais.", field);
      if (value.is_null() || value.as_string().empty()) json::removeMember(working, field);
      else working[field] = value;
      // A null description is stored back as empty text. Only new transactions are auto-filled
      // from the description, and the updated memory goes back to the face for the next call.
      if (field == "description") {
        if (value.is_null()) working["description"] = "";
        if (isNew) {
          AutoFilled filled = autoFill(doc, std::move(working), initial, std::move(memory));
          working = std::move(filled.working);
          memory = std::move(filled.memory);
        }
      }
      // The payer is only kept while the method is "terceiro"; changing the method to anything
      // else drops it.
      if (field == "method" && json::getText(working, "method") != "terceiro") json::removeMember(working, "payer");
    } else {
      throw UserError("Campo desconhecido: " + field + ".", "field");
    }
  } else if (action == "type") {
    working = switchType(std::move(working), initial, argText(a, "value"));
  } else if (action == "role") {
    working = setRole(std::move(working), initial, argText(a, "role"), optBool(a, "on", false), newId());
  } else if (action == "refuseLink") {
    working = refuseLink(std::move(working));
  } else if (action == "chooseLink") {
    working = chooseLink(std::move(working), initial, optText(a, "key").value_or(""));
  } else if (action == "chooseIncome") {
    working = chooseIncome(std::move(working), optText(a, "incomeId").value_or(""));
  } else if (action != "none") {
    // "none", the default, only revalidates and refreshes the offers.
    throw UserError("Ação desconhecida: " + action + ".", "action");
  }
  // Problems are returned rather than thrown, so the face always gets the working copy back even
  // when it is invalid.
  json::array problems;
  for (const FieldProblem& p : validateTransaction(working))
    problems.push_back(json::object{{"field", p.field}, {"message", p.message}});
  return json::object{{"working", working},
                      {"memory", memory},
                      {"problems", std::move(problems)},
                      {"offers", offersFor(e, working, initial)}};
}

// Working and initial must share their id, so a save cannot move edits onto another record.
json::value editorSave(Engine& e, const json::object& a) {
  json::object working = transactionArg(a, "working");
  json::object initial = transactionArg(a, "initial");
  if (json::getText(working, "id") != json::getText(initial, "id"))
    throw UserError("O lançamento mudou de identificação.", "working");
  std::optional<Payable> payable;
  {
    // The payable matching the "settles" key and date is read from the month plan. The scope
    // closes before saveTransaction writes the store.
    PlanScope scope(e);
    payable = payableForKey(scope.monthPlan(), json::getText(working, "settles"), json::getText(working, "date"));
  }
  SaveOutcome o = saveTransaction(e.store(), std::move(working), initial, payable);
  std::string token = undoFrom(e, o, false);
  // A new record's toast reads "<what>: <description> · " followed by a money part with the
  // rounded amount. An edited one gets a fixed sentence.
  json::value message =
      o.isNew
          ? json::value(json::array{json::object{{"t", savedWhat(o.saved) + ": " +
                                                           std::string(json::getText(o.saved, "description")) + " · "}},
                                    json::object{{"m", roundCents(json::getNumber(o.saved, "amount"))}}})
          : json::value(json::array{json::object{{"t", "Lançamento atualizado."}}});
  return json::object{{"id", o.id},
                      {"isNew", o.isNew},
                      {"toast", json::object{{"parts", message}, {"tone", "success"}}},
                      {"info", o.lostLink ? json::value(*o.lostLink) : json::value(nullptr)},
                      {"undo", token}};
}

// Data for the quick-entry sheet. The month comes from the given date, or from the clock's current
// month when no date is given.
json::value quickEntryView(Engine& e, const json::object& a) {
  const json::value& doc = e.store().data();
  std::string month =
      a.contains("date") && !a.at("date").is_null() ? monthOf(argDate(a, "date")) : e.clock().currentMonth();
  json::array incomes;
  for (const json::object* inc : activeIncomes(doc, month))
    incomes.push_back(json::object{{"id", json::getText(*inc, "id")},
                                   {"name", json::getText(*inc, "name")},
                                   {"institutionId", json::getText(*inc, "institutionId")}});
  json::array persons;
  for (const std::string& p : knownPayers(doc)) persons.emplace_back(p);
  // The subtitle names the first monthly bill that has a name and no end. If no bill qualifies, it
  // stays generic.
  std::string billSub = "Gasto que se repete";
  for (const json::value& b : json::getArray(doc, "bills"))
    if (json::getText(b, "recurrence") == "monthly" && !json::hasText(b, "end") && json::hasText(b, "name")) {
      billSub += ", como " + std::string(json::getText(b, "name"));
      break;
    }
  std::string purchaseSub = "No seu cartão ou no de outra pessoa";
  // The first known payer is named, if there is any.
  if (!persons.empty()) purchaseSub += ", como o de " + std::string(persons.front().as_string());
  std::vector<std::string> debts;
  // Only debts with a positive balance and a name are listed. They are joined with commas and a
  // final " e ": A, B and C give "A, B e C", one debt gives "A", and none give empty text.
  for (const json::value& d : json::getArray(doc, "debts"))
    if (json::getNumber(d, "balance") > 0 && json::hasText(d, "name")) debts.emplace_back(json::getText(d, "name"));
  std::string debtSub;
  for (size_t i = 0; i < debts.size(); ++i) debtSub += (i == 0 ? "" : i + 1 == debts.size() ? " e " : ", ") + debts[i];
  // The assistant flag is read from settings.dalvi.enabled and is false when absent.
  bool assistant = json::getBool(json::getObject(json::getObject(doc, "settings"), "dalvi"), "enabled", false);
  return json::object{
      {"today", e.clock().todayIso()},
      {"incomes", std::move(incomes)},
      {"persons", std::move(persons)},
      {"options", pickerOptions(doc)},
      {"assistant", assistant},
      {"subtitles", json::object{{"conta", billSub}, {"parcelada", purchaseSub}, {"dividas", debtSub}}}};
}

// The fallback name comes from the chosen income for "entrada", and from the chosen category for
// every other kind. When neither is found, it stays empty.
json::value quickEntrySave(Engine& e, const json::object& a) {
  const json::object& form = argObject(a, "form");
  const json::value& doc = e.store().data();
  std::string kind(json::getText(form, "kind"));
  std::string fallback;
  if (kind == "entrada") {
    if (const json::object* inc = findRecord(doc, "incomes", json::getText(form, "incomeId")))
      fallback = json::getText(*inc, "name");
  } else if (const json::object* c = findRecord(doc, "categories", json::getText(form, "categoryId"))) {
    fallback = json::getText(*c, "name");
  }
  EntryRecord entry = buildEntryRecord(doc, form, fallback, newId());
  // Checked before the change so a read-only store refuses the save before the callback runs.
  e.store().requireWritable();
  SaveOutcome o;
  o.id = std::string(json::getText(entry.record, "id"));
  o.isNew = true;
  // EditLog records each record's before-state as it writes. The income link is only made when the
  // income still exists in the document being changed, and the log's records become the undo
  // snapshot.
  e.store().change({entry.collection, "incomes"}, false, [&](json::object& d) {
    EditLog log(d);
    log.put(entry.collection, entry.record);
    if (entry.incomeId && findRecord(d, "incomes", *entry.incomeId))
      linkIncome(log, o.id, *entry.incomeId, std::nullopt);
    o.before = log.records();
    return true;
  });
  // Unrecognised kinds are labelled "Gasto".
  std::string name = kind == "entrada"     ? "Entrada"
                     : kind == "conta"     ? "Conta do mês"
                     : kind == "parcelada" ? "Compra parcelada"
                                           : "Gasto";
  // Transactions keep their text in "description"; the other collections keep it in "name".
  std::string description =
      std::string(json::getText(entry.record, entry.collection == "transactions" ? "description" : "name"));
  std::string date(json::getText(form, "date"));
  json::array parts{json::object{{"t", name + " de "}},
                    json::object{{"m", roundCents(json::getNumber(form, "amount"))}},
                    json::object{{"t", std::string(kind == "gasto" ? " salvo" : " salva") + ": " + description +
                                           ", em " + formatDate(date) + "."}}};
  std::string saved = kind == "entrada"     ? "Entrada salva."
                      : kind == "conta"     ? "Conta salva."
                      : kind == "parcelada" ? "Compra salva."
                                            : "Gasto salvo.";
  return json::object{{"id", o.id},
                      {"collection", entry.collection},
                      {"toast", json::object{{"parts", std::move(parts)}, {"tone", "success"}}},
                      {"saved", saved},
                      {"undo", undoFrom(e, o, false)}};
}

// When removeTransaction finds nothing to remove, the answer is just removed: false, with no toast
// or undo.
json::value removeTransactionOp(Engine& e, const json::object& a) {
  std::string id = argText(a, "id");
  std::optional<SaveOutcome> o = removeTransaction(e.store(), id);
  if (!o) return json::object{{"removed", false}};
  return json::object{
      {"removed", true},
      {"toast", toastOf("\"" + std::string(json::getText(o->saved, "description")) + "\" excluído.", "info")},
      {"undo", undoFrom(e, *o, true)}};
}

// An explicit month argument wins. After that comes the store's current month, and only when that
// is empty the clock's month.
std::string viewedMonth(Engine& e, const json::object& a) {
  if (a.contains("month") && !a.at("month").is_null()) return argMonth(a, "month");
  return e.store().month().empty() ? e.clock().currentMonth() : e.store().month();
}

// Each filter is optional text of at most 200 characters. "tipo" is used only when "chip" is
// empty.
json::value transactionsViewOp(Engine& e, const json::object& a) {
  std::string month = viewedMonth(e, a);
  views::TransactionFilters f;
  auto text = [&](std::string_view name) {
    std::string v = optText(a, name).value_or("");
    if (v.size() > 200) throw UserError("Filtro longo demais.", std::string(name));
    return v;
  };
  f.search = text("search");
  f.chip = text("chip");
  // "/lancamentos?tipo=…" reads as the chip.
  if (f.chip.empty()) f.chip = text("tipo");
  f.category = text("category");
  f.institution = text("institution");
  f.method = text("method");
  bool current = month == e.clock().currentMonth();
  // The base is cached per month. The current month gets a separate "|now" key, so its entry never
  // shares a key with the same month viewed as past.
  const json::value& base = views::cachedView(e, "transactions-base|" + month + (current ? "|now" : ""), [&] {
    PlanScope scope(e);
    return views::transactionsBase(scope.monthPlan(), month, current);
  });
  // The filters are joined with the 0x1f separator, so search "a" with chip "bc" and search "ab"
  // with chip "c" give different keys.
  std::string key = "transactions|" + month + "|" + f.search + "\x1f" + f.chip + "\x1f" + f.category + "\x1f" +
                    f.institution + "\x1f" + f.method;
  return views::cachedView(e, key, [&] {
    const json::value& doc = e.store().data();
    json::object out =
        views::transactionsView(base, f, json::getArray(doc, "categories"), json::getArray(doc, "institutions"))
            .as_object();
    // Each filter list starts with an empty-value entry that stands for no filter. Categories also
    // get "none" for uncategorised transactions.
    json::array methods{json::object{{"value", ""}, {"label", "Pagamento"}}};
    for (const json::value& m : paymentMethods())
      methods.push_back(json::object{{"value", json::getText(m, "key")}, {"label", json::getText(m, "label")}});
    json::array categories{json::object{{"value", ""}, {"label", "Categoria"}},
                           json::object{{"value", "none"}, {"label", "Sem categoria"}}};
    for (json::value& c : categoryOptions(doc, false)) categories.push_back(std::move(c));
    json::array institutions{json::object{{"value", ""}, {"label", "Banco"}}};
    for (json::value& i : institutionOptions(doc, {}, {})) institutions.push_back(std::move(i));
    out["filterOptions"] = json::object{{"categories", std::move(categories)},
                                        {"institutions", std::move(institutions)},
                                        {"methods", std::move(methods)}};
    return json::value(std::move(out));
  });
}

}  // namespace

// The lists name the arguments each operation accepts; editor.update takes every argument any of
// its actions uses.
void registerEditorOps(Registry& r) {
  r.add("editor.open", {"id", "type", "date"}, editorOpen);
  r.add("editor.update",
        {"working", "initial", "memory", "isNew", "action", "field", "value", "role", "on", "key", "incomeId"},
        editorUpdate);
  r.add("editor.save", {"working", "initial"}, editorSave);
  r.add("quickEntry.view", {"date"}, quickEntryView);
  r.add("quickEntry.save", {"form"}, quickEntrySave);
  r.add("removeTransaction", {"id"}, removeTransactionOp);
  r.add("view.transactions", {"month", "search", "chip", "tipo", "category", "institution", "method"},
        transactionsViewOp);
  r.add("view.transaction", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    std::string id = argText(a, "id");
    // Transaction details are cached per id.
    return views::cachedView(e, "transaction|" + id, [&] {
      PlanScope scope(e);
      return views::transactionDetail(scope.monthPlan(), id);
    });
  });
}

}  // namespace lorva::api
