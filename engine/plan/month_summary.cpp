/*
 * Builds a month's MonthSummary from its ungrouped payables and the month's transactions. Active
 * incomes give gross, deductions and net. The counted payables give the planned total, what is
 * paid and overdue, and the category and kind buckets. Transactions add income and spending beyond
 * the plan, and savings moves give the contributions. Each derived total is computed from parts
 * already rounded to cents.
 */
#include "engine/plan/month_summary.h"

#include <algorithm>
#include <set>

#include "engine/core/catalogue.h"
#include "engine/core/money.h"
#include "engine/plan/incomes.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/savings_moves.h"

namespace lorva {

double monthContributions(MonthPlan& plan, std::string_view month, const std::vector<Payable>& payables) {
  // Candidates are the planned savings payables; each may absorb one savings move.
  std::vector<const Payable*> candidates;
  for (const Payable& p : payables)
    if (isPlannedSaving(plan, p)) candidates.push_back(&p);
  std::vector<bool> used(candidates.size());
  // Whether the move pays a planned saving, which then counts it.
  auto absorbed = [&](const SavingsMove& move) {
    if (move.income) return false;
    for (size_t c = 0; c < candidates.size(); ++c) {
      if (used[c] || !sameAmount(candidates[c]->amount, move.amount)) continue;
      used[c] = true;
      return true;
    }
    return false;
  };
  double contributions = 0, reserveNet = 0;
  for (const SavingsMove& move : savingsMoves(plan, month)) {
    if (absorbed(move)) continue;
    // Moves not made by a transaction count in full. Transaction moves are netted, deposits minus
    // withdrawals, and added only when the net is positive: a deposit of 300 against a withdrawal
    // of 500 adds nothing.
    if (!move.fromTransaction) {
      contributions += move.amount;
    } else {
      reserveNet += move.income ? -move.amount : move.amount;
    }
  }
  if (reserveNet > 0) contributions += reserveNet;
  return roundCents(contributions);
}

MonthSummary monthSummary(MonthPlan& plan, std::string_view month, const std::vector<Payable>& payables) {
  const json::value& doc = plan.document();
  const json::array& categories = json::getArray(doc, "categories");
  const std::string& today = plan.today();
  MonthSummary s;
  for (const json::object* income : activeIncomes(doc, month)) {
    json::value v(*income);
    s.gross += grossFor(v, month);
    s.deductions += deductionsFor(v, month);
    s.net += netFor(v, month);
  }

  // Buckets keep first-seen order so equal values stay in a stable order.
  std::vector<std::pair<std::string, double>> buckets;
  // Linear search keeps first-seen order; an empty id is the bucket for payables and spending
  // without a category.
  auto addTo = [&](std::string_view category, double value) {
    for (auto& b : buckets)
      if (b.first == category) {
        b.second += value;
        return;
      }
    buckets.emplace_back(std::string(category), value);
  };
  auto addKind = [&](std::string_view kind, double value) {
    if (kind == "fixed") s.fixed += value;
    else if (kind == "essential") s.essential += value;
    else if (kind == "nonessential") s.nonessential += value;
    else s.none += value;
  };

  std::set<std::string, std::less<>> envelopeCategories;
  double total = 0, paid = 0, overdue = 0;
  for (const Payable& p : payables) {
    // Reminders are shown but never counted in any figure.
    if (p.reminder) continue;
    double effective = effectiveAmount(p);
    total += effective;
    if (p.paid) paid += effective;
    else if (p.envelope) paid += std::min(p.spent.value_or(0), effective);
    // Only unpaid, dated, non-envelope payables become overdue, and they count their plain amount.
    if (!p.paid && !p.envelope && !p.noDue && p.dueDate < today) overdue += p.amount;
    if (p.envelope) envelopeCategories.insert(p.categoryId);
    addTo(p.categoryId, effective);
    addKind(p.kind.value_or("none"), effective);
  }

  double extraIncome = 0, spent = 0;
  const LiveLinks& live = plan.liveLinks();
  for (const TxFacts* tx : plan.transactions().inMonth(month)) {
    // Transfers count neither as income nor as expense.
    if (tx->has(TxFlag::transfer)) continue;
    if (countsAsIncome(*tx, live, today)) {
      extraIncome += tx->amount;
    } else if (countsAsExpense(*tx, live, today) && !envelopeCategories.count(tx->categoryId)) {
      spent += tx->amount;
      addTo(tx->categoryId, tx->amount);
      addKind(itemKind(*tx->record, categories).value_or("none"), tx->amount);
    }
  }

  s.gross = roundCents(s.gross);
  s.deductions = roundCents(s.deductions);
  s.net = roundCents(s.net);
  s.extraIncome = roundCents(extraIncome);
  s.payables = roundCents(total);
  s.paid = roundCents(paid);
  // Derived from the rounded figures, so pending always equals payables minus paid exactly in
  // cents.
  s.pending = roundCents(s.payables - s.paid);
  s.overdue = roundCents(overdue);
  s.spent = roundCents(spent);
  s.contributions = monthContributions(plan, month, payables);
  s.expenses = roundCents(s.payables + s.spent);
  s.income = roundCents(s.net + s.extraIncome);
  // Money put aside lowers the balance, as expenses do.
  s.balance = roundCents(s.income - s.expenses - s.contributions);

  // Largest value first; the stable sort keeps first-seen order among equal values.
  std::stable_sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // The "futuro" group starts from the contributions, then adds the buckets whose category is in
  // that group.
  s.futuro = s.contributions;
  for (const auto& [category, value] : buckets) {
    // An empty category goes to "essenciais" without a lookup; categoryGroup maps unknown ids to
    // "essenciais" too.
    std::string_view group = category.empty() ? std::string_view("essenciais") : plan.categoryGroup(category);
    (group == "lazer" ? s.lazer : group == "futuro" ? s.futuro : s.essenciais) += value;
  }
  s.byCategory = std::move(buckets);
  return s;
}

json::value toJson(const MonthSummary& s) {
  json::array byCategory;
  for (const auto& [category, value] : s.byCategory)
    byCategory.push_back(json::object{{"category", category}, {"value", value}});
  return json::object{
      {"gross", s.gross},
      {"deductions", s.deductions},
      {"net", s.net},
      {"extraIncome", s.extraIncome},
      {"income", s.income},
      {"payables", s.payables},
      {"paid", s.paid},
      {"pending", s.pending},
      {"overdue", s.overdue},
      {"spent", s.spent},
      {"contributions", s.contributions},
      {"expenses", s.expenses},
      {"balance", s.balance},
      {"byCategory", std::move(byCategory)},
      {"byGroup", json::object{{"essenciais", s.essenciais}, {"lazer", s.lazer}, {"futuro", s.futuro}}},
      {"byKind",
       json::object{
           {"fixed", s.fixed}, {"essential", s.essential}, {"nonessential", s.nonessential}, {"none", s.none}}},
  };
}

}  // namespace lorva
