/*
 * Pairs an account income that reads as a reversal with the debit it gave back, after dropping
 * reversal ids left alone on one transaction. Reversals are screened first: an income qualifies
 * only if its text has reversal words and keeps some shop word once stop words and its bank's
 * words are removed. Only debits within a cent of a reversal's amount are then collected, indexed
 * by cents. Each reversal, in date order, takes the nearest unused debit on its institution that
 * shares a word, and both get a fresh shared id.
 */
#include "engine/reconcile/reversal_pairs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/counting.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {
namespace {

// Words that reversal, payment or transfer texts carry whatever was bought; removing them leaves
// the words that can name the shop.
const std::unordered_set<std::string>& reversalStopWords() {
  static const std::unordered_set<std::string> words = {
      "estorno",      "estornado", "estornada",     "reembolso",   "devolucao", "devolvido", "devolvida",
      "cancelamento", "cancelado", "cancelada",     "debito",      "credito",   "pagamento", "pagamentos",
      "pgto",         "pagto",     "transferencia", "transf",      "enviada",   "enviado",   "recebida",
      "recebido",     "pix",       "ted",           "doc",         "tef",       "com",       "code",
      "cartao",       "compra",    "para",          "por",         "pelo",      "pela",      "via",
      "dos",          "das",       "automatico",    "conta",       "corrente",  "poupanca",  "mesma",
      "titularidade", "entrada",   "saida",         "instituicao", "ltda",      "banco",     "bco",
      "agencia"};
  return words;
}

// A transaction that may take part, read through the pass's entry (kept fresh across edits).
struct Candidate {
  PassTx* tx = nullptr;
  // Points into the bank-word map built inside pairReversals, so a candidate is valid only while
  // that map lives.
  const std::unordered_set<std::string>* bank = nullptr;
  bool income = false;
  // False until withText fills folded and words, so each text is read at most once.
  bool textRead = false;
  std::string_view folded;  // into the pass's folded texts
  std::unordered_set<std::string> words;
};

std::unordered_set<std::string> reversalWords(std::string_view folded, const std::unordered_set<std::string>& bank) {
  std::unordered_set<std::string> out;
  // Example: "estorno compra padaria sol 12" gives {"padaria", "sol"} when neither is a bank word:
  // the first two are stop words and "12" holds digits.
  for (std::string& w : textPieces(folded))
    if (w.size() > 2 && !hasDigit(w) && !bank.count(w) && !reversalStopWords().count(w)) out.insert(std::move(w));
  return out;
}

// A `reversal` id held by one transaction only pairs it with nothing.
bool dropOrphans(EditLog& log, PassTransactions& txs) {
  // Counts how many flagged transactions carry each reversal id; a count of one marks an orphan.
  std::unordered_map<std::string_view, int> holders;
  for (const PassTx& tx : txs.all())
    if (tx.is(PassFlag::reversal) && !tx.reversal.empty()) ++holders[tx.reversal];
  std::vector<std::pair<std::string, PassTx*>> orphans;  // ids copied: edits move the views
  for (PassTx& tx : txs.all())
    if (tx.is(PassFlag::reversal) && !tx.reversal.empty() && holders[tx.reversal] == 1 && !tx.id.empty())
      orphans.emplace_back(tx.id, &tx);
  for (auto& [id, entry] : orphans) {
    if (json::object* tx = log.edit("transactions", id)) json::removeMember(*tx, "reversal");
    txs.refresh(*entry);
  }
  // Dropping any orphan already counts as a change, even when no pair follows.
  return !orphans.empty();
}

// A debit's text is read only when a reversal of its amount, bank and days is there: most have none.
Candidate& withText(Candidate& c, PassTransactions& txs) {
  if (!c.textRead) {
    c.folded = txs.folded(*c.tx);
    c.words = reversalWords(c.folded, *c.bank);
    c.textRead = true;
  }
  return c;
}

}  // namespace

bool hasReversalWords(std::string_view t) {
  // Example: "compra cancelada loja" matches "cancelad" at a word start, while "descancelado" does
  // not, since "s" precedes the match.
  return hasWordStart(t, "estorn") || hasWordStart(t, "cancelad") || hasWordStart(t, "cancelament") ||
         t.find("reembols") != std::string_view::npos || t.find("devolu") != std::string_view::npos;
}

std::unordered_set<std::string> reversalTextWords(std::string_view folded,
                                                  const std::unordered_set<std::string>& bank) {
  return reversalWords(folded, bank);
}

ReversalResult pairReversals(EditLog& log, PassTransactions& txs, const ReconcileScope& scope) {
  txs.sync(log);
  ReversalResult result;
  result.changed = dropOrphans(log, txs);

  // Reversals first: without one, no debit needs a look.
  std::unordered_map<std::string_view, std::unordered_set<std::string>> bankWords;  // used while nothing is edited
  auto candidate = [&](PassTx& tx, bool income) {
    auto [bank, fresh] = bankWords.try_emplace(tx.institution);
    // Bank words are built once per institution, from the brand brandOf gives it.
    if (fresh) bank->second = bankWordsOf(scope.brandOf(tx.institution));
    Candidate c;
    c.tx = &tx, c.bank = &bank->second, c.income = income;
    return c;
  };
  auto mayTakePart = [](const PassTx& tx) {
    return tx.record && !tx.is(PassFlag::reversal) && !tx.is(PassFlag::notReversal) && !tx.is(PassFlag::transfer) &&
           !tx.is(PassFlag::reserve) && !tx.is(PassFlag::gone) && tx.receives.empty() && !tx.is(PassFlag::pending) &&
           !tx.id.empty() && tx.knownInstitution && !tx.onCard && tx.datedOk;
  };
  std::vector<Candidate> backs;
  for (PassTx& tx : txs.all()) {
    // A reversal must be an income that settles nothing and whose folded text reads as a reversal.
    if (!tx.isIncome() || !mayTakePart(tx) || !tx.settles.empty() || !hasReversalWords(txs.folded(tx))) continue;
    Candidate c = candidate(tx, true);
    withText(c, txs);
    // An income whose text leaves no shop word could share none with a debit, so it is dropped
    // here.
    if (!c.words.empty()) backs.push_back(std::move(c));
  }
  if (backs.empty()) return result;
  std::vector<const Candidate*> reversals;
  for (const Candidate& c : backs) reversals.push_back(&c);
  // Stable sort: reversals on the same date keep list order, and earlier reversals claim debits
  // first.
  std::stable_sort(reversals.begin(), reversals.end(), [](auto* a, auto* b) { return a->tx->date < b->tx->date; });

  // Debits by amount in cents: only those within a cent of a reversal can be what it gave back.
  std::unordered_set<long long> wanted;
  for (const Candidate& c : backs)
    for (long long d = -1; d <= 1; ++d) wanted.insert(std::llround(c.tx->amount * 100) + d);
  std::vector<Candidate> list;  // in list order
  std::unordered_map<long long, std::vector<size_t>> debitsByCents;
  for (PassTx& tx : txs.all()) {
    if (!tx.isExpense()) continue;
    long long cents = std::llround(tx.amount * 100);
    if (!wanted.count(cents) || !mayTakePart(tx)) continue;
    debitsByCents[cents].push_back(list.size());
    list.push_back(candidate(tx, false));
  }
  std::unordered_set<const Candidate*> used;
  for (const Candidate* back : reversals) {
    const Candidate* best = nullptr;
    int bestDays = 0;
    std::vector<size_t> near;
    long long cents = std::llround(back->tx->amount * 100);
    for (long long c = cents - 1; c <= cents + 1; ++c)
      if (auto it = debitsByCents.find(c); it != debitsByCents.end())
        near.insert(near.end(), it->second.begin(), it->second.end());
    std::sort(near.begin(), near.end());  // list order: the first of the fewest days wins
    for (size_t i : near) {
      Candidate& out = list[i];
      if (used.count(&out) || out.tx->institution != back->tx->institution) continue;
      if (std::fabs(out.tx->amount - back->tx->amount) > 0.005) continue;
      // Per the header's rule, the debit lies 0 to 5 days before the reversal; a debit after it,
      // or further back, is skipped.
      int days = daysBetween(out.tx->date, back->tx->date);
      if (days < 0 || days > 5) continue;
      withText(out, txs);
      bool shared =
          std::any_of(out.words.begin(), out.words.end(), [&](const std::string& w) { return back->words.count(w); });
      if (!shared) continue;
      // Strict less-than keeps the earliest debit in list order among equal day gaps.
      if (!best || days < bestDays) best = &out, bestDays = days;
    }
    if (!best) continue;
    used.insert(best);
    std::string pairId = newId();
    // Both sides get the same new id, and any cardPayment member is removed from each.
    for (PassTx* entry : {best->tx, back->tx}) {
      if (json::object* tx = log.edit("transactions", std::string(entry->id))) {
        (*tx)["reversal"] = pairId;
        json::removeMember(*tx, "cardPayment");
      }
      txs.refresh(*entry);
    }
    ++result.pairs;
    result.changed = true;
  }
  return result;
}

}  // namespace lorva
