/*
 * Finds transfers between the person's own accounts: an expense and an income within half a cent
 * of each other, on different institutions, at most two days apart, where a text reads as a
 * transfer and the two name the same party. Incomes are indexed by cents once; each expense in
 * list order checks only the incomes within a cent and takes the first untaken one that passes.
 * findTransferPairs reports id pairs without editing, while pairTransfers writes a shared
 * `transfer` id on both sides through the log.
 */
#include "engine/reconcile/transfer_pairs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"
#include "engine/reconcile/reconcile_scope.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {
namespace {

// Words that say how money moved, never between whom.
const std::unordered_set<std::string>& movementWords() {
  // Only how money moved; bank names are removed separately through bankNameWords.
  static const std::unordered_set<std::string> words = {
      "pix",      "ted",           "doc",    "tef",     "enviado",   "enviada",    "recebido",
      "recebida", "transferencia", "transf", "para",    "dos",       "das",        "conta",
      "mesma",    "titularidade",  "via",    "com",     "pagamento", "pagamentos", "entrada",
      "saida",    "instituicao",   "ltda",   "banco",   "bco",       "agencia",    "corrente",
      "poupanca", "pelo",          "pela",   "credito", "debito"};
  return words;
}

std::unordered_set<std::string> partyWords(std::string_view folded) {
  std::unordered_set<std::string> out;
  // Words of every catalogue bank name are removed, so a text naming either side's bank does not
  // make a shared party.
  const auto& banks = bankNameWords(2);
  for (std::string& w : textPieces(folded))
    if (w.size() > 2 && !hasDigit(w) && !movementWords().count(w) && !banks.count(w)) out.insert(std::move(w));
  return out;
}

bool readsAsTransfer(std::string_view folded) {
  // pix, ted, doc and tef must stand as whole words, while transf matches anywhere, so
  // "transferencia" counts.
  return hasWholeWord(folded, "pix") || hasWholeWord(folded, "ted") || hasWholeWord(folded, "doc") ||
         hasWholeWord(folded, "tef") || folded.find("transf") != std::string_view::npos;
}

// A transaction that may be one side of a transfer, read through the pass's entry.
struct Side {
  PassTx* tx = nullptr;
  std::string_view folded;  // into the pass's folded texts
  std::unordered_set<std::string> words;
  bool textRead = false;
};

// The text is read only for a side that has a counterpart of the same amount: most have none.
Side& withText(Side& side, PassTransactions& txs) {
  if (!side.textRead) {
    side.folded = txs.folded(*side.tx);
    side.words = partyWords(side.folded);
    side.textRead = true;
  }
  return side;
}

// The first word of the profile name, folded, keeping only a–z and 0–9 ("" without a name).
std::string firstNameOf(const json::object& doc) {
  // Example: a profile name "Ana Clara" gives "ana"; a name that trims to nothing gives "".
  std::string name = trimText(json::getText(json::getObject(doc, "profile"), "name"));
  std::string kept;
  for (char c : foldText(name.substr(0, name.find_first_of(" \t\n"))))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += c;
  return kept;
}

bool related(const Side& a, const Side& b, const std::string& firstName) {
  int common = 0;
  for (const std::string& w : a.words) common += b.words.count(w) ? 1 : 0;
  // Two shared party words suffice; a single one does not.
  if (common >= 2) return true;
  if (firstName.empty()) return false;
  bool inA = hasWholeWord(a.folded, firstName), inB = hasWholeWord(b.folded, firstName);
  // Otherwise the first name decides: in both texts, or in one while the other has no party words,
  // as a side reading only "pix recebido".
  return (inA && inB) || (inA && b.words.empty()) || (inB && a.words.empty());
}

// The pairs as entries of the reading (expense, income), in list order of the expenses.
std::vector<std::pair<PassTx*, PassTx*>> transferPairs(PassTransactions& txs, const json::object& doc) {
  auto unpaired = [](const PassTx& tx) {
    return tx.record && !tx.is(PassFlag::transfer) && !tx.is(PassFlag::notTransfer) && !tx.is(PassFlag::reversal) &&
           !tx.is(PassFlag::gone) && tx.settles.empty() && tx.receives.empty() && tx.knownInstitution &&
           !tx.id.empty() && tx.datedOk;
  };
  std::vector<Side> incomes;
  for (PassTx& tx : txs.all())
    if (tx.isIncome() && unpaired(tx)) incomes.emplace_back().tx = &tx;
  // With no incomes there are no pairs, and the profile is never read.
  if (incomes.empty()) return {};
  std::string firstName = firstNameOf(doc);
  // Marks incomes already paired, so each income pairs with at most one expense.
  std::vector<bool> taken(incomes.size(), false);
  // Incomes by amount in cents: only those within a cent of the expense can be its other side.
  std::unordered_map<long long, std::vector<size_t>> byCents;
  auto cents = [](double amount) { return std::llround(amount * 100); };
  for (size_t i = 0; i < incomes.size(); ++i) byCents[cents(incomes[i].tx->amount)].push_back(i);
  std::vector<std::pair<PassTx*, PassTx*>> pairs;
  std::vector<size_t> near;
  for (PassTx& tx : txs.all()) {
    if (!tx.isExpense()) continue;
    near.clear();
    for (long long c = cents(tx.amount) - 1; c <= cents(tx.amount) + 1; ++c)
      if (auto it = byCents.find(c); it != byCents.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    // The cheap amount lookup comes first; unpaired is checked only for an expense with some
    // income near its amount.
    if (near.empty() || !unpaired(tx)) continue;
    std::sort(near.begin(), near.end());  // the first income in list order wins
    Side out;
    out.tx = &tx;
    for (size_t i : near) {
      Side& in = incomes[i];
      // An income on the expense's own institution is skipped: a transfer leaves one account and
      // enters another.
      if (taken[i] || in.tx->institution == out.tx->institution) continue;
      if (std::fabs(in.tx->amount - out.tx->amount) > 0.005) continue;
      // The income may come up to two days before or after the expense.
      if (std::abs(daysBetween(out.tx->date, in.tx->date)) > 2) continue;
      if (!readsAsTransfer(withText(out, txs).folded) && !readsAsTransfer(withText(in, txs).folded)) continue;
      if (!related(out, in, firstName)) continue;
      taken[i] = true;
      // An expense takes at most one income, the first in list order that passes.
      pairs.emplace_back(out.tx, in.tx);
      break;
    }
  }
  return pairs;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> findTransferPairs(const json::object& doc) {
  // Builds its own scope and reading of the document; nothing is edited and only the ids are
  // returned.
  ReconcileScope scope(doc, "2000-01-01");
  PassTransactions txs(doc, scope);
  return findTransferPairs(txs, doc);
}

std::vector<std::pair<std::string, std::string>> findTransferPairs(PassTransactions& txs, const json::object& doc) {
  std::vector<std::pair<std::string, std::string>> ids;
  for (const auto& [out, in] : transferPairs(txs, doc)) ids.emplace_back(out->id, in->id);
  return ids;
}

int pairTransfers(EditLog& log, PassTransactions& txs) {
  txs.sync(log);
  // All pairs are found before any edit, and each entry is refreshed after its record is written.
  auto pairs = transferPairs(txs, log.doc());
  for (const auto& [out, in] : pairs) {
    std::string pairId = newId();
    for (PassTx* entry : {out, in}) {
      if (json::object* tx = log.edit("transactions", std::string(entry->id))) (*tx)["transfer"] = pairId;
      txs.refresh(*entry);
    }
  }
  return static_cast<int>(pairs.size());
}

}  // namespace lorva
