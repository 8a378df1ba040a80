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

struct Candidate {
  std::string id, date, institution;
  double amount;
  bool income;
  std::unordered_set<std::string> words;
  std::string folded;
  const json::object* tx = nullptr;
  const std::unordered_set<std::string>* bank = nullptr;
  bool textRead = false;
};

std::unordered_set<std::string> reversalWords(std::string_view folded, const std::unordered_set<std::string>& bank) {
  std::unordered_set<std::string> out;
  for (std::string& w : textPieces(folded))
    if (w.size() > 2 && !hasDigit(w) && !bank.count(w) && !reversalStopWords().count(w)) out.insert(std::move(w));
  return out;
}

// A `reversal` id held by one transaction only pairs it with nothing.
bool dropOrphans(EditLog& log) {
  std::unordered_map<std::string, int> holders;
  for (const json::value& v : json::getArray(log.doc(), "transactions"))
    if (json::hasText(v, "reversal")) ++holders[json::getString(v, "reversal")];
  std::vector<std::string> orphans;
  for (const json::value& v : json::getArray(log.doc(), "transactions"))
    if (json::hasText(v, "reversal") && holders[json::getString(v, "reversal")] == 1 && json::hasText(v, "id"))
      orphans.push_back(json::getString(v, "id"));
  for (const std::string& id : orphans)
    if (json::object* tx = log.edit("transactions", id)) json::removeMember(*tx, "reversal");
  return !orphans.empty();
}

// A debit's text is read only when a reversal of its amount, bank and days is there: most have none.
Candidate& withText(Candidate& c) {
  if (!c.textRead) {
    c.folded = foldedDescription(*c.tx);
    c.words = reversalWords(c.folded, *c.bank);
    c.textRead = true;
  }
  return c;
}

}  // namespace

bool hasReversalWords(std::string_view t) {
  return hasWordStart(t, "estorn") || hasWordStart(t, "cancelad") || hasWordStart(t, "cancelament") ||
         t.find("reembols") != std::string_view::npos || t.find("devolu") != std::string_view::npos;
}

std::unordered_set<std::string> reversalTextWords(std::string_view folded,
                                                  const std::unordered_set<std::string>& bank) {
  return reversalWords(folded, bank);
}

ReversalResult pairReversals(EditLog& log, const ReconcileScope& scope) {
  ReversalResult result;
  result.changed = dropOrphans(log);

  std::unordered_map<std::string, std::unordered_set<std::string>> bankWords;
  std::vector<Candidate> list;
  for (const json::value& v : json::getArray(log.doc(), "transactions")) {
    if (!v.is_object()) continue;
    const json::object& tx = v.get_object();
    std::string_view inst = json::getText(tx, "institutionId"), type = json::getText(tx, "type");
    bool income = type == "income";
    if (isFlagSet(v, "reversal") || json::isTrue(tx, "notReversal") || isFlagSet(v, "transfer") ||
        isFlagSet(v, "reserve") || isFlagSet(v, "gone") || json::hasText(tx, "receives") || isFlagSet(v, "pending") ||
        (income && json::hasText(tx, "settles")) || !json::hasText(tx, "id") || !scope.institutionExists(inst) ||
        scope.isCard(inst) || (!income && type != "expense") || !isDateText(json::getText(tx, "date")))
      continue;
    auto [bank, fresh] = bankWords.try_emplace(std::string(inst));
    if (fresh) bank->second = bankWordsOf(scope.brandOf(inst));
    Candidate c{json::getString(tx, "id"),
                json::getString(tx, "date"),
                std::string(inst),
                json::getNumber(tx, "amount"),
                income,
                {},
                {},
                &tx,
                &bank->second};
    if (income) withText(c);
    list.push_back(std::move(c));
  }
  std::vector<const Candidate*> reversals;
  for (const Candidate& c : list)
    if (c.income && !c.words.empty() && hasReversalWords(c.folded)) reversals.push_back(&c);
  std::stable_sort(reversals.begin(), reversals.end(), [](auto* a, auto* b) { return a->date < b->date; });

  std::unordered_set<const Candidate*> used;
  for (const Candidate* back : reversals) {
    const Candidate* best = nullptr;
    int bestDays = 0;
    for (Candidate& out : list) {
      if (out.income || used.count(&out) || out.institution != back->institution) continue;
      if (std::fabs(out.amount - back->amount) > 0.005) continue;
      int days = daysBetween(out.date, back->date);
      if (days < 0 || days > 5) continue;
      withText(out);
      bool shared =
          std::any_of(out.words.begin(), out.words.end(), [&](const std::string& w) { return back->words.count(w); });
      if (!shared) continue;
      if (!best || days < bestDays) best = &out, bestDays = days;
    }
    if (!best) continue;
    used.insert(best);
    std::string pairId = newId();
    for (const std::string* id : {&best->id, &back->id})
      if (json::object* tx = log.edit("transactions", *id)) {
        (*tx)["reversal"] = pairId;
        json::removeMember(*tx, "cardPayment");
      }
    ++result.pairs;
    result.changed = true;
  }
  return result;
}

}  // namespace lorva
