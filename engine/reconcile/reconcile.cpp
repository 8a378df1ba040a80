// The steps run in a fixed order: each may make the next one's work (a reversal makes its debit
// neutral, and a neutral debit gives back the bill month it paid).
#include "engine/reconcile/reconcile.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/capture/edit_log.h"
#include "engine/capture/payment_links.h"
#include "engine/core/errors.h"
#include "engine/reconcile/card_payment_scan.h"
#include "engine/reconcile/card_reversals.h"
#include "engine/reconcile/income_links.h"
#include "engine/reconcile/installment_counts.h"
#include "engine/reconcile/loan_pairs.h"
#include "engine/reconcile/manual_paid_links.h"
#include "engine/reconcile/neutral_links.h"
#include "engine/reconcile/one_time_repairs.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/payment_matcher.h"
#include "engine/reconcile/payment_matches.h"
#include "engine/reconcile/purchase_merges.h"
#include "engine/reconcile/reconcile_scope.h"
#include "engine/reconcile/reserve_flags.h"
#include "engine/reconcile/reversal_pairs.h"
#include "engine/reconcile/transfer_pairs.h"

namespace lorva {
namespace {

// Enough for a payee learnt one month at a time over the look-back window.
constexpr int kMatchRounds = kLookBackMonths + 2;

std::string counted(int n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(one) : std::to_string(n) + std::string(many);
}

}  // namespace

ReconcileCounts reconcileDocument(json::value& document, std::string_view today) {
  if (!document.is_object()) throw UserError("Documento inválido.");
  json::object& doc = document.get_object();
  EditLog log(doc);
  ReconcileCounts counts;
  ReconcileScope scope(doc, today);
  bool repaired = runOneTimeRepairs(log, doc, scope);
  mergeDuplicatePurchases(log, scope);

  // One reading of the transactions serves the steps below; each keeps it in step with its edits.
  PassTransactions txs(doc, scope);
  ReversalResult reversals = pairReversals(log, txs, scope);
  counts.reversals = reversals.pairs;
  counts.reversals += pairCardReversals(log, txs, document, scope);
  dropNeutralLinks(log, txs, document);
  counts.reserves = flagReserves(log, txs);
  dropWrongCountLinks(log, txs, scope);
  counts.incomes = linkIncomes(log, txs, scope);
  // Transfers are paired before payments are matched: money sent to one's own account pays no bill.
  counts.transfers = pairTransfers(log, txs);
  txs.sync(log);
  counts.cardPayments = applyCardPayments(log, cardPaymentScan(document, txs, scope));
  // Each link teaches the next round who the payee is ("mesmo destino dos meses anteriores"), so
  // matching repeats until a round links nothing: the next pass must find nothing left to do.
  // The matcher keeps its scores between rounds and scores again only what each link can change.
  txs.sync(log);
  PaymentMatcher matcher(document, today, &txs);
  ManualPaidFinder handPaid(document, today, matcher);
  for (int round = 0; round < kMatchRounds; ++round) {
    int before = counts.linked;
    for (const Match& m : matcher.matches().sure) {
      linkPayment(log, m.txId, m.payable);
      matcher.linked(m.txId, m.payable);
      handPaid.linked(m.txId, m.payable);
      ++counts.linked;
    }
    for (const PaidLink& l : handPaid.links()) {
      linkPayment(log, l.txId, l.payable, l.writeAmount);
      matcher.linked(l.txId, l.payable);
      handPaid.linked(l.txId, l.payable);
      ++counts.linked;
    }
    if (counts.linked == before) break;
  }
  // Last: an expense that paid something is no loan passed on.
  pairLoans(log, txs);

  // A record edited back to what it was is no change: the pass must write nothing when nothing moved.
  std::set<std::string> members;
  std::map<std::string, std::unordered_map<std::string_view, const json::object*>> byId;
  auto recordNow = [&](const std::string& collection, const std::string& id) -> const json::object* {
    auto [entry, fresh] = byId.try_emplace(collection);
    if (fresh)
      for (const json::value& v : json::getArray(doc, collection))
        if (v.is_object()) entry->second.try_emplace(json::getText(v, "id"), &v.get_object());
    auto it = entry->second.find(id);
    return it == entry->second.end() ? nullptr : it->second;
  };
  for (const RecordWas& was : log.records()) {
    const json::object* now = recordNow(was.collection, was.id);
    bool same = now ? was.before.is_object() && was.before.get_object() == *now : was.before.is_null();
    if (!same) members.insert(was.collection);
  }
  if (repaired) members.insert("settings");
  counts.members.assign(members.begin(), members.end());
  counts.changed = !counts.members.empty();
  return counts;
}

std::vector<std::string> reconcileNotices(const ReconcileCounts& c) {
  std::vector<std::string> out;
  if (c.reversals)
    out.push_back(counted(c.reversals, "Um débito estornado pelo banco não conta como gasto nem como entrada.",
                          " débitos estornados pelo banco não contam como gasto nem como entrada."));
  if (c.incomes)
    out.push_back(counted(c.incomes,
                          "Uma entrada do extrato foi reconhecida como salário (Renda) e não conta duas vezes.",
                          " entradas do extrato foram reconhecidas como salário (Renda) e não contam duas vezes."));
  if (c.reserves)
    out.push_back(counted(c.reserves, "Uma movimentação de reserva ou investimento não conta como gasto nem entrada.",
                          " movimentações de reserva ou investimento não contam como gasto nem entrada."));
  if (c.linked)
    out.push_back(counted(c.linked, "Um pagamento do extrato foi ligado a uma conta ou parcela.",
                          " pagamentos do extrato foram ligados às suas contas e parcelas."));
  if (c.cardPayments)
    out.push_back(counted(c.cardPayments,
                          "Um pagamento de fatura não conta mais como gasto: as compras do cartão já contam.",
                          " pagamentos de fatura não contam mais como gasto: as compras do cartão já contam."));
  if (c.transfers)
    out.push_back(counted(c.transfers, "Uma transferência entre suas contas foi identificada.",
                          " transferências entre suas contas identificadas."));
  return out;
}

}  // namespace lorva
