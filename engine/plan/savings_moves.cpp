// Savings moves of a month and the reserve pairing of transactions with investment contributions.
#include "engine/plan/savings_moves.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/dates.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

// A reserve move is flagged reserve, is not a transfer and is not gone.
bool isReserveMove(const TxFacts& tx) {
  return tx.has(TxFlag::reserve) && !tx.has(TxFlag::transfer) && !tx.has(TxFlag::gone);
}

}  // namespace

std::unordered_set<std::string> reserveMatches(const json::value& document) {
  return reserveMatches(document, TransactionIndex(document));
}

// Pairs each dated reserve expense with at most one investment contribution of the same amount
// dated within 3 days, closest first, and returns the ids of the paired transactions.
std::unordered_set<std::string> reserveMatches(const json::value& document, const TransactionIndex& transactions) {
  struct Contribution {
    std::string_view date;
    double amount;
  };
  std::vector<Contribution> contributions;
  for (const json::value& inv : json::getArray(document, "investments"))
    for (const json::value& c : json::getArray(inv, "contributions"))
      if (isDateText(json::getText(c, "date")))
        contributions.push_back({json::getText(c, "date"), json::getNumber(c, "amount")});
  struct Pair {
    int distance;
    size_t tx, contribution;
  };
  std::vector<Pair> pairs;
  std::vector<std::string_view> txIds;
  for (const TxFacts* tx : transactions.all()) {
    if (!tx->isExpense() || !isReserveMove(*tx) || !isDateText(tx->date)) continue;
    for (size_t c = 0; c < contributions.size(); ++c) {
      if (!sameAmount(tx->amount, contributions[c].amount)) continue;
      int d = std::abs(daysBetween(tx->date, contributions[c].date));
      // txIds.size() is this transaction's future index, because its id is pushed just after its
      // pairs.
      if (d <= 3) pairs.push_back({d, txIds.size(), c});
    }
    txIds.push_back(tx->id);
  }
  // The stable sort keeps scan order among equal distances, so ties go to the earlier transaction,
  // then the earlier contribution.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
  std::vector<bool> txTaken(txIds.size()), contributionTaken(contributions.size());
  std::unordered_set<std::string> out;
  for (const Pair& p : pairs) {
    // The match is greedy and one-to-one: a pair is taken only if neither side is already used.
    if (txTaken[p.tx] || contributionTaken[p.contribution]) continue;
    txTaken[p.tx] = contributionTaken[p.contribution] = true;
    out.emplace(txIds[p.tx]);
  }
  return out;
}

// Lists the month's contributions as moves not from transactions, then the reserve transactions
// not paired with a contribution. Income transactions are flagged as income. Skipping the paired
// ones keeps a contribution and its transaction from being counted twice.
std::vector<SavingsMove> savingsMoves(MonthPlan& plan, std::string_view month) {
  std::vector<SavingsMove> out;
  for (const json::value& inv : json::getArray(plan.document(), "investments"))
    for (const json::value& c : json::getArray(inv, "contributions"))
      if (json::getText(c, "date").substr(0, 7) == month) out.push_back({json::getNumber(c, "amount"), false, false});
  const std::unordered_set<std::string>& paired = plan.reserveMatches();
  for (const TxFacts* tx : plan.transactions().inMonth(month)) {
    if (!isReserveMove(*tx)) continue;
    if (!tx->isExpense() && !tx->isIncome()) continue;
    if (paired.count(std::string(tx->id))) continue;
    out.push_back({tx->amount, true, tx->isIncome()});
  }
  return out;
}

// A planned saving is neither a reminder nor an envelope, and its category is in the "futuro"
// group.
bool isPlannedSaving(MonthPlan& plan, const Payable& p) {
  return !p.reminder && !p.envelope && plan.categoryGroup(p.categoryId) == "futuro";
}

}  // namespace lorva
