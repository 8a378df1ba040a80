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

int pairLoans(EditLog& log, PassTransactions& pass) {
  pass.sync(log);
  std::vector<PassTx>& txs = pass.all();
  // Loan incomes first (the type is read before anything else): without one there is nothing to index.
  std::vector<size_t> loans;
  std::unordered_set<std::string_view> loanInstitutions;
  bool creditLines = false;
  std::vector<bool> creditLine(txs.size(), false);
  for (size_t i = 0; i < txs.size(); ++i) {
    PassTx& tx = txs[i];
    if (!tx.record || !tx.isIncome()) continue;
    const std::string& folded = pass.folded(tx);
    creditLine[i] = creditLineText(folded);
    if (!creditLine[i] && !loanText(folded)) continue;
    if (tx.id.empty() || !tx.datedOk || tx.neutral() || tx.is(PassFlag::notLoan) || !tx.knownInstitution ||
        !tx.receives.empty())
      continue;
    loans.push_back(i);
    loanInstitutions.insert(tx.institution);
    creditLines = creditLines || creditLine[i];
  }
  if (loans.empty()) return 0;

  std::unordered_map<std::string_view, std::vector<Dated>> expenses;  // possible partners, per institution
  std::vector<Dated> cardCharges;
  for (size_t i = 0; i < txs.size(); ++i) {
    const PassTx& tx = txs[i];
    if (!tx.record || !tx.isExpense()) continue;
    std::string_view inst = tx.institution;
    bool partner = loanInstitutions.count(inst) > 0, card = creditLines && tx.onCard;
    if ((!partner && !card) || tx.id.empty() || !tx.datedOk) continue;
    if (card) cardCharges.push_back({std::string(tx.date), i});
    if (partner && !tx.neutral() && !tx.is(PassFlag::notLoan) && tx.settles.empty() && !tx.is(PassFlag::pending))
      expenses[inst].push_back({std::string(tx.date), i});
  }
  byDate(cardCharges);
  for (auto& [inst, list] : expenses) byDate(list);

  // A credit-line draw is loan money only when a card charge for it (the whole plan, when in installments)
  // shows within 3 days.
  auto chargedOnCard = [&](const PassTx& credit) {
    bool found = false;
    eachInWindow(cardCharges, addDays(credit.date, -kCardChargeDays), addDays(credit.date, kCardChargeDays),
                 [&](const Dated& d) {
                   std::optional<InstallmentTag> tag = parseInstallmentTag(txs[d.at].description, true);
                   double whole = txs[d.at].amount * (tag ? tag->count : 1);
                   found = found ||
                           (whole >= kChargeLow * credit.amount - 1e-9 && whole <= kChargeHigh * credit.amount + 1e-9);
                 });
    return found;
  };

  std::vector<bool> paired(txs.size(), false);
  std::vector<std::pair<size_t, size_t>> pairs;  // edited at the end: an edit moves the views
  for (size_t i : loans) {
    const PassTx& credit = txs[i];
    if (creditLine[i] && !chargedOnCard(credit)) continue;
    std::optional<size_t> best;
    int bestDays = 0;
    eachInWindow(expenses[credit.institution], addDays(credit.date, -kPassedOnDays),
                 addDays(credit.date, kPassedOnDays), [&](const Dated& d) {
                   if (paired[d.at] || std::fabs(txs[d.at].amount - credit.amount) > kSameAmount) return;
                   int days = std::abs(daysBetween(d.date, credit.date));
                   if (!best || days < bestDays) best = d.at, bestDays = days;
                 });
    if (!best) continue;
    paired[*best] = true;
    pairs.emplace_back(i, *best);
  }
  for (const auto& [credit, passedOn] : pairs) {
    std::string pairId = newId();
    for (size_t at : {credit, passedOn})
      if (json::object* tx = log.edit("transactions", std::string(txs[at].id))) {
        (*tx)["loan"] = true;
        (*tx)["loanPair"] = pairId;
        pass.refresh(txs[at]);
      }
  }
  return static_cast<int>(pairs.size());
}

}  // namespace lorva
