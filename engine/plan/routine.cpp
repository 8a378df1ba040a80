/*
 * Estimates routine spending by elimination. routineSpending takes a month's expense transactions
 * outside enveloped categories and drops those a fixed bill plausibly accounts for, matched by
 * category, amount and shared name words. routineAverage averages that over up to three earlier
 * months. monthOutlook and cashMonthResult subtract the part still expected from the month's
 * balance or cash forecast. Each works on countedPlan, so scheduled expenses are already in the
 * figures.
 */
#include "engine/plan/routine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/allowance.h"
#include "engine/plan/cash_forecast.h"

namespace lorva {
namespace {

// Words that every bill name shares, so they prove nothing about which payment is which.
const std::set<std::string>& commonWords() {
  static const std::set<std::string> words{"plano",      "celular", "conta", "pagamento", "parcela",
                                           "emprestimo", "pessoal", "com",   "pix",       "mensal",
                                           "assinatura", "ltda",    "brasil"};
  return words;
}

// Splits the folded name at every non-alphanumeric character. Words shorter than 3 characters,
// such as "de", and words on the common list are dropped.
std::set<std::string> significantWords(std::string_view name) {
  std::string folded = foldText(name);
  std::set<std::string> out;
  std::string word;
  auto flush = [&] {
    if (word.size() >= 3 && !commonWords().count(word)) out.insert(word);
    word.clear();
  };
  for (char c : folded) {
    if (std::isalnum(static_cast<unsigned char>(c))) word += c;
    else flush();
  }
  flush();
  return out;
}

struct Candidate {
  std::string category;
  double amount = 0;
  std::set<std::string> words;
  bool claimed = false;
};

}  // namespace

double routineSpending(MonthPlan& original, std::string_view monthArg, std::string_view billsMonthArg) {
  std::string month(monthArg), billsMonth(billsMonthArg);
  requireMonth(month);
  requireMonth(billsMonth);
  MonthPlan& plan = countedPlan(original);
  // Categories with an envelope are excluded whole, so their spending never counts as routine.
  std::set<std::string> enveloped;
  for (const Payable& p : plan.payables(month))
    if (p.envelope) enveloped.insert(p.categoryId);
  std::vector<Candidate> candidates;
  for (const TxFacts* tx : plan.transactions().inMonth(month)) {
    if (tx->has(TxFlag::transfer) || !countsAsExpense(*tx, plan.liveLinks(), plan.today())) continue;
    std::string category(tx->categoryId);
    if (enveloped.count(category)) continue;
    candidates.push_back({category, tx->amount, significantWords(tx->description)});
  }
  // Each qualifying bill claims at most one transaction, and a claimed one is skipped by later
  // bills. Bills are taken in payables order, so an earlier bill can take a candidate that a later
  // bill fits better.
  for (const Payable& bill : plan.payables(billsMonth)) {
    if (bill.source != "bill" || bill.envelope || bill.reminder || bill.kind.value_or("") != "fixed" ||
        bill.categoryId.empty() || !(bill.amount > 0))
      continue;
    std::set<std::string> words = significantWords(bill.name);
    Candidate* best = nullptr;
    for (Candidate& c : candidates) {
      if (c.claimed || c.category != bill.categoryId) continue;
      // For a bill of 100, close means 98 to 102, and near means 60 to 160 with a shared
      // significant word.
      bool close = std::abs(c.amount - bill.amount) <= bill.amount * 0.02;
      bool sharesWord =
          std::any_of(c.words.begin(), c.words.end(), [&](const std::string& w) { return words.count(w); });
      bool near = c.amount >= bill.amount * 0.6 && c.amount <= bill.amount * 1.6 && sharesWord;
      if (!close && !near) continue;
      // Among the qualifying candidates, the one nearest the bill's amount wins.
      if (!best || std::abs(c.amount - bill.amount) < std::abs(best->amount - bill.amount)) best = &c;
    }
    if (best) best->claimed = true;
  }
  double sum = 0;
  for (const Candidate& c : candidates)
    if (!c.claimed) sum += c.amount;
  return roundCents(sum);
}

json::value toJson(const RoutineAverage& a) { return json::object{{"monthly", a.monthly}, {"months", a.months}}; }

RoutineAverage routineAverage(MonthPlan& plan, std::string_view month, std::string_view reference) {
  RoutineAverage out;
  double sum = 0;
  for (int back = 1; back <= 3; ++back) {
    std::string m = addMonths(reference, -back);
    // Months without transactions are skipped rather than counted as 0, so the divisor is 1 to 3.
    if (plan.transactions().inMonth(m).empty()) continue;
    sum += routineSpending(plan, m, month);
    ++out.months;
  }
  if (out.months > 0) out.monthly = roundCents(sum / out.months);
  return out;
}

json::value toJson(const MonthOutlook& o) {
  return json::object{{"left", o.left}, {"ahead", o.ahead}, {"forecast", o.forecast}};
}

MonthOutlook monthOutlook(MonthPlan& plan, std::string_view monthArg) {
  std::string month(monthArg);
  std::string current = monthOf(plan.today());
  requireMonth(month);
  // Months are "YYYY-MM" text, so string order is calendar order.
  bool past = month < current;
  MonthOutlook o;
  // A past month is averaged over the three months before itself. The current or a future month
  // uses the three before the current month.
  o.forecast = routineAverage(plan, month, past ? month : current).monthly;
  if (!past) o.ahead = roundCents(std::max(0.0, o.forecast - routineSpending(plan, month)));
  o.left = roundCents(countedPlan(plan).summary(month).balance - o.ahead);
  return o;
}

std::optional<double> cashMonthResult(MonthPlan& plan, std::string_view monthArg, bool withSpending) {
  std::string month(monthArg);
  requireMonth(month);
  const std::string& today = plan.today();
  if (month != monthOf(today)) return std::nullopt;
  std::optional<CashForecast> forecast = cashForecast(plan, month);
  if (!forecast) return std::nullopt;
  double expected = 0;
  if (withSpending) expected = std::max(0.0, routineAverage(plan, month, month).monthly - routineSpending(plan, month));
  double result = forecast->end - expected;
  if (std::optional<LowestPoint> low = lowestPoint(plan, month)) {
    // daysLeft counts from today through the month's last day, inclusive.
    int daysLeft = daysBetween(today, dateInMonth(month, static_cast<double>(daysInMonth(month)))) + 1;
    // share is the part of the remaining days up to and including the low point. With 10 days left
    // and the low 4 days after today, it is 5/10 = 0.5.
    double share = std::min(1.0, (daysBetween(today, low->date) + 1.0) / daysLeft);
    // The result is the smaller of the month-end figure and the low point less its share of the
    // expected spending.
    result = std::min(result, low->value - expected * share);
  }
  return roundCents(result);
}

}  // namespace lorva
