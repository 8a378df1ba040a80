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
  const auto& banks = bankNameWords(2);
  for (std::string& w : textPieces(folded))
    if (w.size() > 2 && !hasDigit(w) && !movementWords().count(w) && !banks.count(w)) out.insert(std::move(w));
  return out;
}

bool readsAsTransfer(std::string_view folded) {
  return hasWholeWord(folded, "pix") || hasWholeWord(folded, "ted") || hasWholeWord(folded, "doc") ||
         hasWholeWord(folded, "tef") || folded.find("transf") != std::string_view::npos;
}

struct Side {
  const json::object* tx;
  std::string id, date, institution, folded;
  std::unordered_set<std::string> words;
  double amount;
  bool textRead = false;
};

// The text is read only for a side that has a counterpart of the same amount: most have none.
Side& withText(Side& side) {
  if (!side.textRead) {
    side.folded = foldedDescription(*side.tx);
    side.words = partyWords(side.folded);
    side.textRead = true;
  }
  return side;
}

// The first word of the profile name, folded, keeping only a–z and 0–9 ("" without a name).
std::string firstNameOf(const json::object& doc) {
  std::string name = trimText(json::getText(json::getObject(doc, "profile"), "name"));
  std::string kept;
  for (char c : foldText(name.substr(0, name.find_first_of(" \t\n"))))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += c;
  return kept;
}

bool related(const Side& a, const Side& b, const std::string& firstName) {
  int common = 0;
  for (const std::string& w : a.words) common += b.words.count(w) ? 1 : 0;
  if (common >= 2) return true;
  if (firstName.empty()) return false;
  bool inA = hasWholeWord(a.folded, firstName), inB = hasWholeWord(b.folded, firstName);
  return (inA && inB) || (inA && b.words.empty()) || (inB && a.words.empty());
}

}  // namespace

std::vector<std::pair<std::string, std::string>> findTransferPairs(const json::object& doc) {
  ReconcileScope scope(doc, "2000-01-01");
  std::vector<Side> expenses, incomes;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    if (!v.is_object()) continue;
    const json::object& tx = v.get_object();
    if (isFlagSet(v, "transfer") || json::isTrue(tx, "notTransfer") || isFlagSet(v, "reversal") ||
        isFlagSet(v, "gone") || json::hasText(tx, "settles") || json::hasText(tx, "receives"))
      continue;
    std::string_view inst = json::getText(tx, "institutionId"), type = json::getText(tx, "type");
    std::string_view id = json::getText(tx, "id"), date = json::getText(tx, "date");
    if (!scope.institutionExists(inst) || id.empty() || !isDateText(date)) continue;
    Side side{&tx, std::string(id), std::string(date), std::string(inst), {}, {}, json::getNumber(tx, "amount")};
    if (type == "expense") expenses.push_back(std::move(side));
    else if (type == "income") incomes.push_back(std::move(side));
  }
  std::string firstName = firstNameOf(doc);
  std::vector<bool> taken(incomes.size(), false);
  // Incomes by amount in cents: only those within a cent of the expense can be its other side.
  std::unordered_map<long long, std::vector<size_t>> byCents;
  auto cents = [](double amount) { return std::llround(amount * 100); };
  for (size_t i = 0; i < incomes.size(); ++i) byCents[cents(incomes[i].amount)].push_back(i);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (Side& out : expenses) {
    std::vector<size_t> near;
    for (long long c = cents(out.amount) - 1; c <= cents(out.amount) + 1; ++c)
      if (auto it = byCents.find(c); it != byCents.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    std::sort(near.begin(), near.end());  // the first income in list order wins
    for (size_t i : near) {
      Side& in = incomes[i];
      if (taken[i] || in.institution == out.institution) continue;
      if (std::fabs(in.amount - out.amount) > 0.005) continue;
      if (std::abs(daysBetween(out.date, in.date)) > 2) continue;
      if (!readsAsTransfer(withText(out).folded) && !readsAsTransfer(withText(in).folded)) continue;
      if (!related(out, in, firstName)) continue;
      taken[i] = true;
      pairs.emplace_back(out.id, in.id);
      break;
    }
  }
  return pairs;
}

int pairTransfers(EditLog& log) {
  auto pairs = findTransferPairs(log.doc());
  for (const auto& [outId, inId] : pairs) {
    std::string pairId = newId();
    if (json::object* out = log.edit("transactions", outId)) (*out)["transfer"] = pairId;
    if (json::object* in = log.edit("transactions", inId)) (*in)["transfer"] = pairId;
  }
  return static_cast<int>(pairs.size());
}

}  // namespace lorva
