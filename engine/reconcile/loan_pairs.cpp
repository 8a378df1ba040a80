// Loan incomes are few; the expenses that may pass them on are found by a date window on each
// institution's expenses sorted by date, and the card charges behind a credit-line draw by a window on
// every card charge, so the step stays linear in the transactions.
#include "engine/reconcile/loan_pairs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/counting.h"
#include "engine/plan/installment_tag.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {
namespace {

constexpr double kSameAmount = 0.005;
constexpr int kPassedOnDays = 1, kCardChargeDays = 3;
constexpr double kChargeLow = 0.98, kChargeHigh = 1.60;

bool has(std::string_view folded, std::string_view text) { return folded.find(text) != std::string_view::npos; }

// Money someone sent, a refund: not a loan the person took.
bool receivedFromSomeone(std::string_view t) {
  return has(t, "devolu") || has(t, "reembols") || has(t, "pix recebido") || has(t, "transferencia recebida") ||
         hasWordStart(t, "ted recebida") || has(t, "recebido de");
}

bool isIncome(const json::object& tx) { return json::getText(tx, "type") == "income"; }

struct Dated {
  std::string date;
  size_t at;  // place in the transaction list
};

// Entries dated from `from` to `to`, of a list sorted by date.
template <class F>
void eachInWindow(const std::vector<Dated>& list, const std::string& from, const std::string& to, F f) {
  auto it =
      std::lower_bound(list.begin(), list.end(), from, [](const Dated& d, const std::string& x) { return d.date < x; });
  for (; it != list.end() && it->date <= to; ++it) f(*it);
}

void byDate(std::vector<Dated>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Dated& a, const Dated& b) { return a.date < b.date; });
}

bool loanText(std::string_view t) {
  bool loan = hasWholeWord(t, "ccb") || has(t, "emprestim") || has(t, "credito pessoal") || has(t, "dinheiro extra");
  return loan && !receivedFromSomeone(t) && !has(t, "cartao de credito") && !has(t, "pagamento de parcela");
}

bool creditLineText(std::string_view t) {
  bool draw = has(t, "valor adicionado na conta por cartao de credito") || has(t, "saque no credito") ||
              has(t, "saque pix no credito") || has(t, "pix no credito");
  return draw && !receivedFromSomeone(t);
}

}  // namespace

bool isLoanCreditText(const json::object& tx) { return isIncome(tx) && loanText(foldedDescription(tx)); }

bool isCreditLineText(const json::object& tx) { return isIncome(tx) && creditLineText(foldedDescription(tx)); }

int pairLoans(EditLog& log, const ReconcileScope& scope) {
  const json::array& txs = json::getArray(log.doc(), "transactions");
  // Loan incomes first (the type is read before anything else): without one there is nothing to index.
  std::vector<size_t> loans;
  std::unordered_set<std::string_view> loanInstitutions;
  bool creditLines = false;
  for (size_t i = 0; i < txs.size(); ++i) {
    const json::value& v = txs[i];
    if (json::getText(v, "type") != "income") continue;
    const json::object& tx = v.get_object();
    std::string folded = foldedDescription(tx);
    bool creditLine = creditLineText(folded);
    if (!creditLine && !loanText(folded)) continue;
    std::string_view inst = json::getText(tx, "institutionId");
    if (!json::hasText(tx, "id") || !isDateText(json::getText(tx, "date")) || isNeutral(v) ||
        json::isTrue(tx, "notLoan") || !scope.institutionExists(inst) || json::hasText(tx, "receives"))
      continue;
    loans.push_back(i);
    loanInstitutions.insert(inst);
    creditLines = creditLines || creditLine;
  }
  if (loans.empty()) return 0;

  std::unordered_map<std::string_view, std::vector<Dated>> expenses;  // possible partners, per institution
  std::vector<Dated> cardCharges;
  for (size_t i = 0; i < txs.size(); ++i) {
    const json::value& v = txs[i];
    if (json::getText(v, "type") != "expense") continue;
    const json::object& tx = v.get_object();
    std::string_view inst = json::getText(tx, "institutionId");
    bool partner = loanInstitutions.count(inst) > 0, card = creditLines && scope.isCard(inst);
    if ((!partner && !card) || !json::hasText(tx, "id") || !isDateText(json::getText(tx, "date"))) continue;
    if (card) cardCharges.push_back({json::getString(tx, "date"), i});
    if (partner && !isNeutral(v) && !json::isTrue(tx, "notLoan") && !json::hasText(tx, "settles") &&
        !isFlagSet(v, "pending"))
      expenses[inst].push_back({json::getString(tx, "date"), i});
  }
  if (loans.empty()) return 0;
  byDate(cardCharges);
  for (auto& [inst, list] : expenses) byDate(list);

  // A credit-line draw is loan money only when a card charge for it (the whole plan, when in installments)
  // shows within 3 days.
  auto chargedOnCard = [&](const json::object& credit) {
    double amount = json::getNumber(credit, "amount");
    std::string date = json::getString(credit, "date");
    bool found = false;
    eachInWindow(cardCharges, addDays(date, -kCardChargeDays), addDays(date, kCardChargeDays), [&](const Dated& d) {
      const json::object& c = txs[d.at].get_object();
      std::optional<InstallmentTag> tag = parseInstallmentTag(json::getText(c, "description"), true);
      double whole = json::getNumber(c, "amount") * (tag ? tag->count : 1);
      found = found || (whole >= kChargeLow * amount - 1e-9 && whole <= kChargeHigh * amount + 1e-9);
    });
    return found;
  };

  std::vector<bool> paired(txs.size(), false);
  std::vector<std::pair<std::string, std::string>> pairs;  // ids, edited at the end: an edit may move `txs`
  for (size_t i : loans) {
    const json::object& credit = txs[i].get_object();
    if (isCreditLineText(credit) && !chargedOnCard(credit)) continue;
    double amount = json::getNumber(credit, "amount");
    std::string date = json::getString(credit, "date");
    std::optional<size_t> best;
    int bestDays = 0;
    eachInWindow(expenses[json::getText(credit, "institutionId")], addDays(date, -kPassedOnDays),
                 addDays(date, kPassedOnDays), [&](const Dated& d) {
                   if (paired[d.at] || std::fabs(json::getNumber(txs[d.at], "amount") - amount) > kSameAmount) return;
                   int days = std::abs(daysBetween(d.date, date));
                   if (!best || days < bestDays) best = d.at, bestDays = days;
                 });
    if (!best) continue;
    paired[*best] = true;
    pairs.emplace_back(json::getString(credit, "id"), json::getString(txs[*best], "id"));
  }
  for (const auto& [credit, passedOn] : pairs) {
    std::string pairId = newId();
    for (const std::string* id : {&credit, &passedOn})
      if (json::object* tx = log.edit("transactions", *id)) {
        (*tx)["loan"] = true;
        (*tx)["loanPair"] = pairId;
      }
  }
  return static_cast<int>(pairs.size());
}

}  // namespace lorva
