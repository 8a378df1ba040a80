// "Revisar extrato": the payments the automatic pass was not sure about, each with what it would link
// and why, and the person's answer to each (the installment purchases found in the statement follow
// them, see statement_purchases_review.h). "É o mesmo" links the payment; "Não é" keeps the bill or
// purchase in the transaction's `notSettles`, so no later pass offers or links it again. Both are one
// store change with undo. An answer is taken only for a pair the pass still offers, so a stale dialog
// (the statement changed meanwhile) cannot link what the person never saw.
#include <string>

#include "engine/api/args.h"
#include "engine/api/change_with_undo.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/statement_purchases_review.h"
#include "engine/api/views/transactions_view.h"
#include "engine/capture/edit_log.h"
#include "engine/capture/payment_links.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/reconcile/payment_matches.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

std::string counted(size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(one) : std::to_string(n) + std::string(many);
}

// "Extrato · 05 mar · Itaú".
std::string statementLine(const json::value& doc, const json::object& tx) {
  std::string line = "Extrato · " + formatDayMonth(json::getText(tx, "date"));
  if (const json::object* inst = findRecord(doc, "institutions", json::getText(tx, "institutionId")))
    if (json::hasText(*inst, "name")) line += " · " + json::getString(*inst, "name");
  return line;
}

// What the link would pay: {name, line, amount}. A payable without a due day has no "vence".
json::object payableSide(const Payable& p) {
  std::string name = p.name;
  if (p.source == "installment" && p.progress) name += " · parcela " + *p.progress;
  std::string line = p.source == "installment" ? "Parcela" : "Despesa";
  if (!p.noDue) line += " · vence " + formatDayMonth(p.dueDate);
  if (p.paid) line += " · já marcada como paga";
  return json::object{{"name", std::move(name)}, {"line", std::move(line)}, {"amount", roundCents(p.amount)}};
}

json::value suggestionsView(Engine& e) {
  const json::value& doc = e.store().data();
  json::array items;
  for (const Match& m : reconcileSuggestions(doc, e.clock().todayIso())) {
    const json::object* tx = findRecord(doc, "transactions", m.txId);
    if (!tx) continue;
    items.push_back(json::object{{"txId", m.txId},
                                 {"key", m.payable.key},
                                 {"description", json::getString(*tx, "description")},
                                 {"line", statementLine(doc, *tx)},
                                 {"amount", roundCents(json::getNumber(*tx, "amount"))},
                                 {"payable", payableSide(m.payable)},
                                 {"reason", m.reason},
                                 {"score", m.score}});
  }
  json::object purchases = statementPurchasesSection(e);
  size_t n = items.size(), found = json::getArray(purchases, "items").size();
  std::string summary;
  if (n) summary = counted(n, "1 pagamento para conferir", " pagamentos para conferir");
  if (n && found) summary += " · ";
  if (found) summary += counted(found, "1 compra parcelada encontrada", " compras parceladas encontradas");
  return json::object{
      {"title", "Revisar extrato"},
      {"heading", "É o mesmo pagamento?"},
      {"intro",
       "Estes lançamentos parecem ser o pagamento de algo que você já cadastrou. Ao confirmar, a conta ou parcela "
       "fica paga e o lançamento não conta de novo como gasto."},
      {"count", n + found},
      {"summary", summary.empty() ? json::value(nullptr) : json::value(summary)},
      {"items", std::move(items)},
      {"purchases", std::move(purchases)},
      {"empty", json::object{{"title", "Tudo conferido ✓"},
                             {"text", "Não há mais pagamentos nem compras parceladas para revisar."}}}};
}

// The suggestion the pass offers now for this transaction and key; UserError when there is none.
Match offered(Engine& e, const std::string& txId, const std::string& key) {
  for (Match& m : reconcileSuggestions(e.store().data(), e.clock().todayIso()))
    if (m.txId == txId && m.payable.key == key) return std::move(m);
  throw UserError("Esta sugestão não vale mais: o extrato mudou. Confira a lista de novo.", "key");
}

json::value accept(Engine& e, const json::object& a) {
  std::string txId = argText(a, "txId"), key = argText(a, "key");
  Match m = offered(e, txId, key);
  std::string token = changeWithUndo(e, {"transactions", "bills", "purchases"},
                                     [&](EditLog& log) { linkPayment(log, txId, m.payable); });
  return json::object{
      {"changed", true},
      {"toast", json::object{{"text", "Pagamento conferido: " + m.payable.name + "."}, {"tone", "success"}}},
      {"undo", token}};
}

json::value refuse(Engine& e, const json::object& a) {
  std::string txId = argText(a, "txId"), key = argText(a, "key");
  Match m = offered(e, txId, key);
  std::string description;
  std::string token = changeWithUndo(e, {"transactions"}, [&](EditLog& log) {
    json::object* tx = log.edit("transactions", txId);
    description = json::getString(*tx, "description");
    listAdd(*tx, "notSettles", key);
  });
  return json::object{
      {"changed", true},
      {"toast", json::object{{"text", "\"" + description + "\" não é " + m.payable.name + "."}, {"tone", "info"}}},
      {"undo", token}};
}

}  // namespace

void registerReconcileReviewOps(Registry& r) {
  r.add("reconcileSuggestions", {}, [](Engine& e, const json::object&) { return suggestionsView(e); });
  r.add("acceptSuggestion", {"txId", "key"}, accept);
  r.add("refuseSuggestion", {"txId", "key"}, refuse);
  // The stored transaction's badge and "ligado a …" line (the editor shows it over an unchanged link).
  r.add("transactionLink", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    const json::object* tx = findRecord(e.store().data(), "transactions", argText(a, "id"));
    if (!tx) throw UserError("Lançamento não encontrado.", "id");
    PlanScope scope(e);
    return views::linkOf(e.store().data(), scope.monthPlan().liveLinks(), *tx);
  });
}

}  // namespace lorva::api
