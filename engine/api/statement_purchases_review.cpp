// "Adicionar" turns a group of tagged statement expenses into an installment purchase whose installments
// already charged are paid, each transaction tied to its installment; "Ignorar" marks the group's
// transactions as not being installments, so no later listing offers them. Each is one store change
// with undo, taken only for a group the statement still shows (a stale dialog cannot add what the person
// never saw).
#include "engine/api/statement_purchases_review.h"

#include <set>
#include <string>

#include "engine/api/args.h"
#include "engine/api/change_with_undo.h"
#include "engine/api/op_groups.h"
#include "engine/api/views/texts.h"
#include "engine/capture/edit_log.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/reconcile/installment_candidates.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva::api {
namespace {

constexpr std::string_view kFromStatementNote = "Criada a partir do extrato";

// "10x de R$ 89,90 · parcela 3 de 10 · desde jan/26 · Nubank".
json::array groupLine(const json::value& doc, const StatementPurchase& p) {
  std::string count = std::to_string(p.count);
  std::string tail =
      " · parcela " + std::to_string(p.current) + " de " + count + " · desde " + monthShort(monthOf(p.firstCharge));
  if (const json::object* inst = findRecord(doc, "institutions", p.institutionId))
    if (json::hasText(*inst, "name")) tail += " · " + json::getString(*inst, "name");
  return views::Segments().text(count + "x de ").money(p.amount).text(tail).take();
}

// "Faltam 7 parcelas (R$ 629,30)" / "Falta 1 parcela (R$ 89,90)".
json::array leftLine(const StatementPurchase& p) {
  int left = p.count - p.current;
  std::string words = left == 1 ? "Falta 1 parcela (" : "Faltam " + std::to_string(left) + " parcelas (";
  return views::Segments().text(words).money(p.amount * left).text(")").take();
}

// The group the statement shows now under this key; UserError when there is none.
StatementPurchase listed(Engine& e, const std::string& key) {
  for (StatementPurchase& p : statementPurchases(e.store().data(), e.clock().todayIso()))
    if (p.key == key) return std::move(p);
  throw UserError("Esta compra não está mais no extrato. Confira a lista de novo.", "key");
}

// The purchase "Adicionar" creates: read by charge date, the installments up to the latest one seen paid.
json::object purchaseOf(Engine& e, const StatementPurchase& p, const std::string& id) {
  ReconcileScope scope(e.store().data().get_object(), e.clock().todayIso());
  std::set<int> paid;
  for (int i = 0; i + 1 < p.current; ++i) paid.insert(i);
  for (const auto& [index, txId] : p.seen) paid.insert(index);
  json::array paidList;
  for (int i : paid) paidList.push_back(i);
  json::object purchase{{"id", id},
                        {"name", p.name},
                        {"total", roundCents(p.amount * p.count)},
                        {"count", p.count},
                        {"installmentAmount", roundCents(p.amount)},
                        {"firstDue", p.firstCharge},
                        {"dueDay", std::stoi(p.firstCharge.substr(8, 2))},
                        {"billing", "charge"},
                        {"paid", std::move(paidList)},
                        {"note", kFromStatementNote}};
  if (!p.categoryId.empty()) purchase["categoryId"] = p.categoryId;
  if (!p.institutionId.empty()) purchase["institutionId"] = p.institutionId;
  if (scope.isCard(p.institutionId)) purchase["method"] = "credito";
  return purchase;
}

json::value add(Engine& e, const json::object& a) {
  StatementPurchase p = listed(e, argText(a, "key"));
  std::string id = newId();
  json::object purchase = purchaseOf(e, p, id);
  std::string token = changeWithUndo(e, {"transactions", "purchases"}, [&](EditLog& log) {
    log.put("purchases", std::move(purchase));
    for (const auto& [index, txId] : p.seen) {
      json::object* tx = log.edit("transactions", txId);
      (*tx)["settles"] = "inst:" + id + ":" + std::to_string(index);
      (*tx)["settlesPaid"] = true;
    }
  });
  return json::object{
      {"changed", true},
      {"purchaseId", id},
      {"toast", json::object{{"text", "Compra " + p.name + " adicionada em Compras parceladas."}, {"tone", "success"}}},
      {"undo", token}};
}

json::value ignore(Engine& e, const json::object& a) {
  StatementPurchase p = listed(e, argText(a, "key"));
  std::string token = changeWithUndo(e, {"transactions"}, [&](EditLog& log) {
    for (const auto& [index, txId] : p.seen) (*log.edit("transactions", txId))["notInstallment"] = true;
  });
  return json::object{{"changed", true},
                      {"toast", json::object{{"text", "Compra " + p.name + " ignorada."}, {"tone", "info"}}},
                      {"undo", token}};
}

}  // namespace

json::object statementPurchasesSection(Engine& e) {
  const json::value& doc = e.store().data();
  json::array items;
  for (const StatementPurchase& p : statementPurchases(doc, e.clock().todayIso()))
    items.push_back(json::object{{"key", p.key},
                                 {"name", p.name},
                                 {"line", groupLine(doc, p)},
                                 {"total", roundCents(p.amount * p.count)},
                                 {"left", leftLine(p)}});
  return json::object{{"heading", "Compras parceladas no extrato"},
                      {"intro",
                       "Ao adicionar, a compra entra em Compras parceladas e as próximas parcelas aparecem nos meses "
                       "seguintes. As parcelas que já vieram no extrato ficam pagas."},
                      {"items", std::move(items)}};
}

void registerStatementPurchaseOps(Registry& r) {
  r.add("addStatementPurchase", {"key"}, add);
  r.add("ignoreStatementPurchase", {"key"}, ignore);
}

}  // namespace lorva::api
