// The matcher passes over pairs it can tell will not fit (by amount, day, and shared signs of who was
// paid) without scoring them. Its answer must be the one of scoring every pair: here every unlinked
// expense of the window is scored against every free payable of its month −1 to +2, plainly, on seeded
// households, and the best fits are kept one to one in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "engine/core/dates.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/reconcile/match_score.h"
#include "engine/reconcile/payment_matcher.h"
#include "engine/reconcile/reconcile.h"
#include "tests/engine/reconcile_households.h"

namespace lorva {
namespace {

constexpr const char* kToday = "2026-06-30";

std::string refIdOf(const std::string& key) {
  size_t first = key.find(':'), last = key.rfind(':');
  return key.substr(first + 1, last - first - 1);
}

std::vector<std::string> described(const std::vector<Match>& matches) {
  std::vector<std::string> out;
  for (const Match& m : matches)
    out.push_back(m.txId + " → " + m.payable.key + " score " + std::to_string(m.score) + " (" + m.reason + ")");
  return out;
}

PaymentMatches everyPairScored(const json::value& document) {
  const json::object& doc = document.get_object();
  ReconcileScope scope(doc, kToday);
  MatchContext context(doc, scope);
  LiveLinks live(document);
  PaymentHistory history;
  std::unordered_set<std::string> settled;
  struct Expense {
    MatchTx tx;
    std::vector<std::string> refused;
  };
  std::vector<Expense> expenses;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    const json::object& tx = v.get_object();
    std::string key(json::getText(tx, "settles"));
    if (!key.empty() && live(key)) {
      settled.insert(key);
      history[refIdOf(key)].add(context.wordsOf(json::getText(tx, "description")));
      continue;
    }
    std::string_view date = json::getText(tx, "date");
    if (json::getText(tx, "type") != "expense" || isNeutral(v) || !json::hasText(tx, "id") || !isDateText(date) ||
        date < scope.windowStart())
      continue;
    Expense e{MatchTx(tx, context), {}};
    for (const json::value& k : json::getArray(tx, "notSettles"))
      e.refused.push_back(refIdOf(std::string(k.get_string())));
    expenses.push_back(std::move(e));
  }
  PlanBook book(document, kToday);
  MonthPlan plan(book);
  struct Scored {
    size_t expense;
    int shift;
    size_t place;
    Match match;
  };
  std::vector<Scored> pairs;
  for (size_t e = 0; e < expenses.size(); ++e) {
    for (int shift = -1; shift <= 2; ++shift) {
      size_t place = 0;
      for (const Payable& p : monthPayables(plan, addMonths(expenses[e].tx.month, shift))) {
        if ((p.source != "bill" && p.source != "installment") || settled.count(p.key)) continue;
        size_t at = place++;
        const std::vector<std::string>& refused = expenses[e].refused;
        if (std::count(refused.begin(), refused.end(), p.refId)) continue;
        if (std::optional<Match> m = matchScore(expenses[e].tx, p, history, context))
          pairs.push_back({e, shift, at, std::move(*m)});
      }
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Scored& a, const Scored& b) {
    if (a.match.sure != b.match.sure) return a.match.sure;
    if (a.match.score != b.match.score) return a.match.score > b.match.score;
    return std::tie(a.expense, a.shift, a.place) < std::tie(b.expense, b.shift, b.place);
  });
  PaymentMatches out;
  std::unordered_set<std::string> txTaken, keyTaken;
  for (const Scored& s : pairs) {
    if (txTaken.count(s.match.txId) || keyTaken.count(s.match.payable.key)) continue;
    txTaken.insert(s.match.txId);
    keyTaken.insert(s.match.payable.key);
    (s.match.sure ? out.sure : out.maybe).push_back(s.match);
  }
  return out;
}

TEST(PaymentMatcher, AnswersAsScoringEveryPair) {
  for (uint64_t seed = 1; seed <= 80; ++seed) {
    json::value doc = testing::reconcileHousehold(seed);
    // Also after a pass: links give payees a history, and what is left is what the review offers.
    for (int settledFirst = 0; settledFirst <= 1; ++settledFirst) {
      if (settledFirst) reconcileDocument(doc, kToday);
      PaymentMatches kept = PaymentMatcher(doc, kToday).matches(), plain = everyPairScored(doc);
      EXPECT_EQ(described(kept.sure), described(plain.sure)) << "seed " << seed << (settledFirst ? ", settled" : "");
      EXPECT_EQ(described(kept.maybe), described(plain.maybe)) << "seed " << seed << (settledFirst ? ", settled" : "");
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace lorva
