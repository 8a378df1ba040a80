/*
 * Builds a card's figures for one month from the plan. Purchase remainders give committed. The
 * month's payables give installments and credit-card bills. Card transactions inside a statement
 * window give spending and credits. used adds committed to the spending since the last closed
 * invoice. For a manual card with a closing day the window comes from its cycle; for any other
 * card it is the calendar month.
 */
#include "engine/plan/card_month.h"

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/installments.h"

namespace lorva {
namespace {

// The closing date of the invoice due in the month (manual cards: their days are the cycle's).
std::string closeOfMonth(const CardCycle& cycle, std::string_view month) {
  // The due date of the month's invoice is found first, then mapped back to that invoice's closing
  // date.
  return invoiceCloseDate(cycle, invoiceDueForMonth(cycle, month));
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

  // Every purchase on this card counts its whole remaining value, whatever month its installments
  // fall in.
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
      // An envelope bill counts only what is left after spending, never below 0: 300 effective
      // with 120 spent gives 180. Any other bill counts its full amount.
      bills += p.envelope ? std::max(0.0, effectiveAmount(p) - p.spent.value_or(0)) : p.amount;
    }
  }
  s.invoiceInstallments = roundCents(installments);
  s.invoiceBills = roundCents(bills);

  // A manual card with a closing day has a statement window; its days are read as the cycle reads them,
  // so a charge lands in the invoice invoiceDueForDate names.
  const CardCycle* cycle = !book.isLinked(*card) && cardDays(*card).closing > 0 ? book.cycle(*card) : nullptr;
  std::string after, upTo;
  if (cycle) {
    upTo = closeOfMonth(*cycle, month);
    after = closeOfMonth(*cycle, addMonths(month, -1));
  } else {
    // With no cycle the window runs from the last day of the month before, which is excluded,
    // through the month's last day. dateInMonth is given 31 for that last day.
    after = addDays(std::string(month) + "-01", -1);
    upTo = dateInMonth(month, 31.0);
  }
  double tx = 0, credits = 0;
  for (const TxFacts* t : plan.cardTransactions(*card)) {
    // Dates are compared as text over the window (after, upTo]: a charge dated exactly on the
    // previous closing belongs to the earlier invoice.
    if (t->date <= after || t->date > upTo) continue;
    if (countsAsExpense(*t, live, today)) tx += t->amount;
    else if (countsAsIncome(*t, live, today)) credits += t->amount;
  }
  s.invoiceTx = roundCents(tx);
  s.credits = roundCents(credits);
  // invoice = installments + window spending + bills - credits; for example 400 + 250 + 100 - 50
  // gives 700.
  s.invoice = roundCents(s.invoiceInstallments + s.invoiceTx + s.invoiceBills - s.credits);

  std::optional<std::string> lastClose;
  if (cycle) {
    std::string current = monthOf(today);
    // Starting at today's month, this checks up to three earlier months. It stops at the first
    // month whose invoice fell due before today, and that invoice's closing date becomes the last
    // close.
    for (int back = 0; back <= 3 && !lastClose; ++back) {
      std::string m = addMonths(current, -back);
      if (invoiceDueForMonth(*cycle, m) < today) lastClose = closeOfMonth(*cycle, m);
    }
  }
  if (lastClose) {
    double since = 0;
    for (const TxFacts* t : plan.cardTransactions(*card)) {
      if (t->date <= *lastClose) continue;
      // After the last close, neutral moves and pending charges dated in the future are left out,
      // and credits lower the amount in use.
      if (t->isExpense() && !isNeutral(*t) && !isFuturePending(*t, today)) since += t->amount;
      else if (countsAsIncome(*t, live, today)) since -= t->amount;
    }
    s.used = roundCents(s.committed + since);
  } else {
    // Without a cycle, or when no invoice fell due in the months checked, the amount in use falls
    // back to the month's window spending minus credits.
    s.used = roundCents(s.committed + s.invoiceTx - s.credits);
  }
  return s;
}

json::value toJson(const CardMonthSummary& s) {
  return json::object{{"committed", s.committed},
                      {"invoice", s.invoice},
                      {"invoiceInstallments", s.invoiceInstallments},
                      {"invoiceTx", s.invoiceTx},
                      {"invoiceBills", s.invoiceBills},
                      {"credits", s.credits},
                      {"used", s.used}};
}

}  // namespace lorva
