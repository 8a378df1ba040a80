// A card's month: what its purchases still commit, its invoice of the month and the limit in use.
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/installments.h"
#include "engine/plan/month_plan.h"

namespace lorva {
namespace {

int dayField(const json::object& card, std::string_view name, int fallback) {
  double d = json::getNumber(card, name, 0);
  return d >= 1 && d <= 31 ? static_cast<int>(d) : fallback;
}

// The month whose closing day closes the invoice due in `dueMonth`.
std::string closingMonthOf(std::string_view dueMonth, int closeDay, int dueDay) {
  return dueDay > closeDay ? std::string(dueMonth) : addMonths(dueMonth, -1);
}

}  // namespace

CardMonthSummary cardMonthSummary(MonthPlan& plan, std::string_view cardId, std::string_view month) {
  PlanBook& book = plan.book();
  const json::object* card = book.institution(cardId);
  if (!card || json::getText(*card, "kind") != "card")
    throw UserError("Cartão não encontrado: " + std::string(cardId) + ".", "cardId");
  const std::string& today = plan.today();
  const LiveLinks& live = plan.liveLinks();
  CardMonthSummary s;

  double committed = 0;
  for (const json::value& v : json::getArray(plan.document(), "purchases"))
    if (v.is_object() && book.cardOf(v.get_object()) == card)
      committed += purchaseProgress(v.get_object(), &book).remainingValue;
  s.committed = roundCents(committed);

  double installments = 0, bills = 0;
  for (const Payable& p : plan.payables(std::string(month))) {
    if (p.source == "installment") {
      const json::object* purchase = book.purchase(p.refId);
      if (purchase && book.cardOf(*purchase) == card) installments += p.amount;
    } else if (p.source == "bill" && !p.reminder && p.institutionId == cardId &&
               (p.method.empty() || p.method == "credito")) {
      bills += p.envelope ? std::max(0.0, effectiveAmount(p) - p.spent.value_or(0)) : p.amount;
    }
  }
  s.invoiceInstallments = roundCents(installments);
  s.invoiceBills = roundCents(bills);

  bool manualWithClose = !book.isLinked(*card) && dayField(*card, "closingDay", 0) > 0;
  int closeDay = dayField(*card, "closingDay", 0);
  int dueDay = dayField(*card, "dueDay", 10);
  std::string after, upTo;
  if (manualWithClose) {
    std::string closeMonth = closingMonthOf(month, closeDay, dueDay);
    upTo = dateInMonth(closeMonth, static_cast<double>(closeDay));
    after = dateInMonth(addMonths(closeMonth, -1), static_cast<double>(closeDay));
  } else {
    after = addDays(std::string(month) + "-01", -1);
    upTo = dateInMonth(month, 31.0);
  }
  double tx = 0, credits = 0;
  for (const TxFacts* t : plan.cardTransactions(*card)) {
    if (t->date <= after || t->date > upTo) continue;
    if (countsAsExpense(*t, live, today)) tx += t->amount;
    else if (countsAsIncome(*t, live, today)) credits += t->amount;
  }
  s.invoiceTx = roundCents(tx);
  s.credits = roundCents(credits);
  s.invoice = roundCents(s.invoiceInstallments + s.invoiceTx + s.invoiceBills - s.credits);

  std::optional<std::string> lastClose;
  if (manualWithClose) {
    std::string current = monthOf(today);
    for (int back = 0; back <= 3 && !lastClose; ++back) {
      std::string m = addMonths(current, -back);
      if (dateInMonth(m, static_cast<double>(dueDay)) < today)
        lastClose = dateInMonth(closingMonthOf(m, closeDay, dueDay), static_cast<double>(closeDay));
    }
  }
  if (lastClose) {
    double since = 0;
    for (const TxFacts* t : plan.cardTransactions(*card)) {
      if (t->date <= *lastClose) continue;
      if (t->isExpense() && !isNeutral(*t) && !isFuturePending(*t, today))
        since += t->amount;
      else if (countsAsIncome(*t, live, today))
        since -= t->amount;
    }
    s.used = roundCents(s.committed + since);
  } else {
    s.used = roundCents(s.committed + s.invoiceTx - s.credits);
  }
  return s;
}

}  // namespace lorva
