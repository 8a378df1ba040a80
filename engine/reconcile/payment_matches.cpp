#include "engine/reconcile/payment_matches.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "engine/core/dates.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"

namespace lorva {
namespace {

std::string_view refIdOf(std::string_view key) {
  size_t first = key.find(':'), last = key.rfind(':');
  if (first == std::string_view::npos || last == first) return {};
  return key.substr(first + 1, last - first - 1);
}

// A month's free payables, and their order by amount: an expense is scored only against those whose
// amount it could match (scoring every pair of a large household took seconds).
struct MonthCandidates {
  std::vector<MatchPayable> payables;
  std::vector<std::pair<double, size_t>> byAmount;

  void index() {
    byAmount.reserve(payables.size());
    for (size_t i = 0; i < payables.size(); ++i) byAmount.emplace_back(payables[i].payable.amount, i);
    std::sort(byAmount.begin(), byAmount.end());
  }
  // The payables `matchScore` does not refuse on the amount alone (it keeps a difference up to R$ 2 or
  // 30 % of the payable), a little wider for rounding; in their first order, so ties stay as they were.
  const std::vector<size_t>& near(double amount, std::vector<size_t>& out) const {
    double lo = std::min({amount - 2, amount / 1.3, amount / 0.7}) - 0.01;
    double hi = std::max({amount + 2, amount / 1.3, amount / 0.7}) + 0.01;
    out.clear();
    auto from = std::lower_bound(byAmount.begin(), byAmount.end(), std::make_pair(lo, size_t{0}));
    for (auto it = from; it != byAmount.end() && it->first <= hi; ++it) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

PaymentMatches paymentMatches(const json::value& document, std::string_view today) {
  const json::object& doc = document.get_object();
  ReconcileScope scope(doc, today);
  LiveLinks live(document);
  MatchContext context(doc, scope);
  PaymentHistory history;
  std::unordered_set<std::string> settled;
  std::vector<const json::object*> candidates;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    if (!v.is_object()) continue;
    const json::object& tx = v.get_object();
    std::string_view key = json::getText(tx, "settles");
    if (!key.empty() && live(key)) {
      settled.insert(std::string(key));
      const WordSet& words = context.wordsOf(json::getText(tx, "description"));
      history[std::string(refIdOf(key))].insert(words.begin(), words.end());
      continue;
    }
    std::string_view date = json::getText(tx, "date");
    if (json::getText(tx, "type") == "expense" && !isNeutral(v) && json::hasText(tx, "id") && isDateText(date) &&
        date >= scope.windowStart())
      candidates.push_back(&tx);
  }

  PlanBook book(document, std::string(today));
  MonthPlan plan(book);
  std::map<std::string, MonthCandidates> byMonth;  // payables computed once per month
  auto payablesOf = [&](const std::string& month) -> const MonthCandidates& {
    auto [it, fresh] = byMonth.try_emplace(month);
    if (fresh) {
      for (Payable& p : monthPayables(plan, month))
        if ((p.source == "bill" || p.source == "installment") && !settled.count(p.key))
          it->second.payables.emplace_back(std::move(p), context);
      it->second.index();
    }
    return it->second;
  };

  std::vector<Match> all;
  std::vector<size_t> near;
  for (const json::object* tx : candidates) {
    std::unordered_set<std::string> refused;
    for (const json::value& k : json::getArray(*tx, "notSettles"))
      if (k.is_string()) refused.insert(std::string(refIdOf(k.get_string())));
    MatchTx facts(*tx, context);
    std::string month = monthOf(facts.date);
    for (int shift = -1; shift <= 2; ++shift) {
      const MonthCandidates& monthCandidates = payablesOf(addMonths(month, shift));
      for (size_t i : monthCandidates.near(facts.amount, near)) {
        const MatchPayable& p = monthCandidates.payables[i];
        if (!refused.count(p.payable.refId))
          if (std::optional<Match> m = matchScore(facts, p, history, context)) all.push_back(std::move(*m));
      }
    }
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Match& a, const Match& b) { return a.sure != b.sure ? a.sure : a.score > b.score; });
  PaymentMatches out;
  std::unordered_set<std::string> txTaken, keyTaken;
  for (Match& m : all) {
    if (txTaken.count(m.txId) || keyTaken.count(m.payable.key)) continue;
    txTaken.insert(m.txId);
    keyTaken.insert(m.payable.key);
    (m.sure ? out.sure : out.maybe).push_back(std::move(m));
  }
  return out;
}

std::vector<Match> reconcileSuggestions(const json::value& document, std::string_view today) {
  return paymentMatches(document, today).maybe;
}

}  // namespace lorva
