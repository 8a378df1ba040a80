#include "engine/reconcile/payment_matches.h"

#include <algorithm>
#include <map>
#include <unordered_set>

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
  std::map<std::string, std::vector<Payable>> byMonth;  // payables computed once per month
  auto payablesOf = [&](const std::string& month) -> const std::vector<Payable>& {
    auto [it, fresh] = byMonth.try_emplace(month);
    if (fresh)
      for (Payable& p : monthPayables(plan, month))
        if ((p.source == "bill" || p.source == "installment") && !settled.count(p.key))
          it->second.push_back(std::move(p));
    return it->second;
  };

  std::vector<Match> all;
  for (const json::object* tx : candidates) {
    std::unordered_set<std::string> refused;
    for (const json::value& k : json::getArray(*tx, "notSettles"))
      if (k.is_string()) refused.insert(std::string(refIdOf(k.get_string())));
    std::string month = monthOf(json::getText(*tx, "date"));
    for (int shift = -1; shift <= 2; ++shift)
      for (const Payable& p : payablesOf(addMonths(month, shift)))
        if (!refused.count(p.refId))
          if (std::optional<Match> m = matchScore(*tx, p, history, context)) all.push_back(std::move(*m));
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
