/*
 * Decides whether an installment purchase fits in the coming months. simulatePurchase builds a
 * throwaway plan record for the purchase and spreads its installments over the months they fall
 * due, with each month's counted balance before and after them. classify sorts those months into
 * newly red, already red and tight against the cushion. judge combines that with the card's free
 * limit and the current month's cash result into one verdict, and the sentence builders read the
 * same Outcome. The Outcome must be filled in order: months and limit before judge, judge before
 * spendingWarning, and the warning before reasonsFor, which reads it.
 */
#include "engine/plan/purchase_simulation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/allowance.h"
#include "engine/plan/card_limits.h"
#include "engine/plan/installments.h"
#include "engine/plan/routine.h"

namespace lorva {
namespace {

// One month the installments touch. due is the first installment date met in that month. before
// and after are the counted balance without and with the installments, and reserve is the routine
// spending still expected, subtracted only when routine spending is asked for.
struct SimMonth {
  std::string ym, due;
  double installment = 0, before = 0, after = 0, reserve = 0;
};

struct Verdict {
  std::string verdict;
  int red = 0, newlyRed = 0, alreadyRed = 0, tight = 0;
  const SimMonth* worst = nullptr;
};

// Each month is judged after subtracting its reserve when `reserve` is set. A month red after but
// not before is newly red, one red both ways is already red, and one not red but under the cushion
// is tight. With cushion 200: before 150 and after -50 is newly red, and after 120 is tight.
Verdict classify(const std::vector<SimMonth>& months, bool reserve, double cushion, bool limitShort) {
  Verdict v;
  for (const SimMonth& m : months) {
    double before = m.before - (reserve ? m.reserve : 0), after = m.after - (reserve ? m.reserve : 0);
    if (after < 0) {
      ++v.red;
      if (before < 0) {
        ++v.alreadyRed;
        // worst is compared on the same reserve-adjusted basis, so it ends on the deepest
        // already-red month.
        if (!v.worst || after < v.worst->after - (reserve ? v.worst->reserve : 0)) v.worst = &m;
      } else {
        ++v.newlyRed;
      }
    } else if (after < cushion) {
      ++v.tight;
    }
  }
  // A short card limit or any newly red month gives "no" even when other months are only tight.
  // "already" comes only from months that were red without the purchase.
  v.verdict = limitShort || v.newlyRed ? "no" : v.red ? "already" : v.tight ? "tight" : "ok";
  return v;
}

std::string n(int count) { return std::to_string(count); }

// The plan the simulation adds: on a card with a cycle its installments land in the invoices the
// cycle gives; on a card without one, the first is due on the card's due day of the next month; without
// a card, a month after the purchase.
json::object simulatedPurchase(MonthPlan& plan, const PurchaseInput& in, const std::string& date, int count,
                               std::optional<double> installment, double total, const json::object* card,
                               bool& noCycle) {
  // A blank or whitespace-only name falls back to "Compra simulada".
  json::object purchase{{"id", "simulation"},
                        {"name", trimText(in.name).empty() ? std::string("Compra simulada") : trimText(in.name)},
                        {"total", total},
                        {"count", count}};
  if (installment) purchase["installmentAmount"] = *installment;
  purchase["method"] = card ? "credito" : "boleto";
  noCycle = false;
  if (!card) {
    // Without a card the first installment is due one month after the purchase date, billed by due
    // date.
    purchase["firstDue"] = addMonthsToDate(date, 1);
    purchase["billing"] = "due";
    return purchase;
  }
  // card is non-null here, and simulatePurchase only looks a card up from a non-empty cardId, so
  // the dereference has a value.
  purchase["institutionId"] = *in.cardId;
  if (plan.book().cycle(*card)) {
    // With a cycle the purchase date itself is stored as firstDue with billing "charge", and
    // installmentDueDate places each installment in an invoice.
    purchase["firstDue"] = date;
    purchase["billing"] = "charge";
  } else {
    int day = cardDays(*card).due;
    // The first installment is due on the card's due day of the month after the purchase, for
    // example the 10th of the next month for due day 10. A due day of 0 uses kDefaultDueDay.
    purchase["firstDue"] = dateInMonth(addMonths(monthOf(date), 1), static_cast<double>(day ? day : kDefaultDueDay));
    purchase["billing"] = "due";
    noCycle = true;
  }
  return purchase;
}

// Each month the installments fall in, with the month balance before and after them and the routine
// spending still to reserve from the purchase month on. The purchase only adds its installments to those
// months (it is no planned saving, no envelope and no reminder), so the balance with it is the balance
// without it, less them.
std::vector<SimMonth> simulatedMonths(MonthPlan& plan, const json::object& purchase, int count,
                                      const std::string& purchaseMonth, double average) {
  // Balances come from countedPlan, so before already includes the scheduled expenses.
  MonthPlan& counted = countedPlan(plan);
  std::map<std::string, SimMonth> byMonth;
  for (int i = 0; i < count; ++i) {
    std::string due = installmentDueDate(purchase, i, plan.book());
    // Installments due in the same month are summed into one entry, and the map yields the months
    // in ascending order.
    SimMonth& m = byMonth[monthOf(due)];
    if (m.ym.empty()) m.ym = monthOf(due), m.due = due;
    m.installment += installmentValue(purchase, i);
  }
  std::vector<SimMonth> months;
  for (auto& [ym, m] : byMonth) {
    // The month's sum is rounded to cents before it is subtracted, so after is before less a
    // whole-cent amount.
    m.installment = roundCents(m.installment);
    m.before = counted.summary(ym).balance;
    m.after = roundCents(m.before - m.installment);
    // Months before the purchase month reserve nothing. From it on, the reserve is the average
    // less the routine spending already in that month, not below 0: with an average of 1,000 and
    // 400 spent, 600.
    if (ym >= purchaseMonth) m.reserve = std::max(0.0, average - routineSpending(plan, ym));
    months.push_back(m);
  }
  return months;
}

// Everything the answer is made of.
struct Outcome {
  double total = 0, average = 0, cushion = 0;
  std::vector<SimMonth> months;
  std::optional<double> available;
  bool limitShort = false;
  Verdict shown;        // of the months as shown (routine spending reserved when asked)
  std::string verdict;  // the final one
  bool spendingCounts = false, noEvenWithout = false;
  std::optional<double> cash;  // the current month's cash result
  bool cashNegative = false;
  std::optional<std::string> warning;
};

// The final verdict: "no" when even without routine spending a month goes newly red, "tight" when the
// accounts run negative this month while the months look fine, else the shown months'.
void judge(MonthPlan& plan, const PurchaseInput& in, Outcome& o) {
  // A 0.004 tolerance keeps rounding residue from counting as short. With 500.00 free, a total of
  // 500.003 is not short, but 500.01 is.
  o.limitShort = o.available && o.total - *o.available > 0.004;
  o.shown = classify(o.months, in.withSpending, o.cushion, o.limitShort);
  o.verdict = o.shown.verdict;
  // spendingCounts is set only when a reserve was actually subtracted, so the second classify
  // below runs only when it can differ.
  o.spendingCounts = in.withSpending && o.average > 0;
  // If the months still give "no" without any reserve, the routine spending is not what sinks the
  // purchase.
  o.noEvenWithout = o.spendingCounts && classify(o.months, false, o.cushion, o.limitShort).verdict == "no";
  o.cash = cashMonthResult(plan, monthOf(plan.today()), in.withSpending);
  o.cashNegative = o.cash && *o.cash < 0;
  // A negative cash result only lowers "ok" to "tight". It never changes "already" or "no".
  if (o.noEvenWithout) o.verdict = "no";
  else if (o.cashNegative && o.verdict == "ok") o.verdict = "tight";
}

// When routine spending was left out and counting it would change the verdict.
std::optional<std::string> spendingWarning(const PurchaseInput& in, const Outcome& o) {
  // The warning is only for a run that left routine spending out, had an average and no negative
  // cash. It re-judges the months with the reserve and speaks only if the verdict would change.
  if (o.cashNegative || in.withSpending || o.average <= 0) return std::nullopt;
  Verdict counting = classify(o.months, true, o.cushion, o.limitShort);
  if (counting.verdict == o.shown.verdict) return std::nullopt;
  std::string opening = "Contando seus gastos do dia a dia (média de " + formatMoney(o.average) + "/mês), ";
  // Red months are reported before tight ones, so a result with both names only the red.
  if (counting.red > 0)
    return opening + (counting.red == 1 ? "um mês fica" : n(counting.red) + " meses ficam") + " no vermelho.";
  if (counting.tight > 0)
    return opening + (counting.tight == 1 ? "um mês fica" : n(counting.tight) + " meses ficam") +
           " abaixo da folga de " + formatMoney(o.cushion) + ".";
  return std::nullopt;
}

// The sentence about months that close in the red, when there are some.
std::optional<std::string> redReason(const PurchaseInput& in, const Outcome& o) {
  const Verdict& shown = o.shown;
  // passes is built before the checks but is read only when newlyRed is above 0.
  std::string passes = shown.newlyRed == 1 ? "um mês passa" : n(shown.newlyRed) + " meses passam";
  if (shown.newlyRed && shown.alreadyRed)
    return "Com a parcela, " + passes + " a fechar no vermelho, e " +
           (shown.alreadyRed == 1 ? std::string("um mês que já fechava")
                                  : n(shown.alreadyRed) + " meses que já fechavam") +
           " no vermelho " + (shown.alreadyRed == 1 ? "piora" : "pioram") + ".";
  if (shown.newlyRed) return "Com a parcela, " + passes + " a fechar no vermelho.";
  // The already-red explanation appears only when no month goes newly red and the final verdict is
  // not "no".
  if (!shown.alreadyRed || o.verdict == "no" || !shown.worst) return std::nullopt;
  // missing is the worst month's shortfall on the basis shown. An after of -300 with a reserve of
  // 200 counted gives 500.
  double missing = -(shown.worst->after - (in.withSpending ? shown.worst->reserve : 0));
  return "Mesmo sem a compra, " +
         (shown.alreadyRed == 1 ? std::string("um mês já fecha") : n(shown.alreadyRed) + " meses já fecham") +
         " no vermelho (o pior é " + monthShort(shown.worst->ym) + ", com " + formatMoney(missing) + " faltando)" +
         (o.spendingCounts ? ", contando a sua média de " + formatMoney(o.average) + " por mês em gastos do dia a dia"
                           : "") +
         ". A compra (" + formatMoney(o.total) + " no total) aumenta o que falta, mas não é ela que deixa " +
         (shown.alreadyRed == 1 ? "esse mês" : "esses meses") + " no vermelho.";
}

// The reasons, in the order the person reads them, each only when it applies.
json::array reasonsFor(const PurchaseInput& in, const Outcome& o, bool noCycle, const json::object& purchase) {
  json::array reasons;
  // The limit reason comes first and states how much the total exceeds the free limit.
  if (o.limitShort)
    reasons.emplace_back("O limite livre do cartão é " + formatMoney(*o.available) + ": faltam " +
                         formatMoney(o.total - *o.available) + " para a compra inteira.");
  if (std::optional<std::string> red = redReason(in, o)) reasons.emplace_back(*red);
  // The shown months can say "already" while the no-reserve check says "no". The reserve makes a
  // month red even before the installment, and without it that same month goes red only through
  // the installment.
  if (o.noEvenWithout && o.shown.verdict != "no") {
    int red = classify(o.months, false, o.cushion, o.limitShort).newlyRed;
    reasons.emplace_back("Mesmo sem contar os gastos do dia a dia, a parcela deixa " +
                         (red == 1 ? std::string("um mês") : n(red) + " meses") + " no vermelho.");
  }
  // The cushion sentence is given only when no month is red.
  if (o.shown.tight && !o.shown.red)
    reasons.emplace_back((o.shown.tight == 1 ? std::string("Um mês fica") : n(o.shown.tight) + " meses ficam") +
                         " abaixo da folga de " + formatMoney(o.cushion) + " que você quer guardar.");
  if (o.cashNegative)
    reasons.emplace_back("Pelo saldo das contas, elas chegam a ficar " + formatMoney(-*o.cash) +
                         " no negativo neste mês" +
                         (o.spendingCounts ? ", contando a média dos gastos do dia a dia" : "") +
                         ". O que faltar agora sai do que sobraria nos próximos meses.");
  // With a warning the "all fine" sentence says routine spending was not counted, because the
  // warning shows that counting it changes the verdict.
  if (o.verdict == "ok")
    reasons.emplace_back(o.warning
                             ? "Sem contar os gastos do dia a dia, todos os meses continuam no azul depois da parcela."
                             : "Todos os meses continuam no azul depois da parcela.");
  if (noCycle)
    reasons.emplace_back("O cartão ainda não tem fechamento e vencimento: considerei a 1ª parcela em " +
                         formatDayMonth(json::getText(purchase, "firstDue")) + ".");
  return reasons;
}

json::array shownMonths(const PurchaseInput& in, const std::vector<SimMonth>& months) {
  json::array out;
  for (const SimMonth& m : months) {
    // The reserve is subtracted only when routine spending was asked for, which is the same basis
    // classify used for the shown verdict.
    double reserve = in.withSpending ? m.reserve : 0;
    out.push_back(json::object{{"ym", m.ym},
                               {"due", m.due},
                               {"installment", m.installment},
                               {"before", roundCents(m.before - reserve)},
                               {"after", roundCents(m.after - reserve)}});
  }
  return out;
}

}  // namespace

json::value simulatePurchase(MonthPlan& plan, const PurchaseInput& in) {
  const std::string& today = plan.today();
  std::string date = in.date.value_or(today);
  requireDate(date);
  // The count is rounded to the nearest whole number and is at least 1: 2.6 gives 3, and 0 or a
  // negative gives 1.
  int count = std::max(1, static_cast<int>(std::round(in.count)));
  std::optional<double> installment;
  // An installment of 0 or less is ignored, and the given total is used instead.
  if (in.installment && *in.installment > 0) installment = roundCents(*in.installment);
  Outcome o;
  // With an installment, the total is installment × count to the cent: 99.90 × 3 gives 299.70.
  o.total = installment ? roundCents(*installment * count) : in.total;

  const json::object* card = nullptr;
  // An empty cardId means no card. An id that is not found, or that names an institution whose
  // kind is not "card", throws.
  if (in.cardId && !in.cardId->empty()) {
    card = plan.book().institution(*in.cardId);
    if (!card || json::getText(*card, "kind") != "card") throw UserError("Cartão não encontrado.");
  }
  bool noCycle = false;
  json::object purchase = simulatedPurchase(plan, in, date, count, installment, o.total, card, noCycle);

  std::string purchaseMonth = monthOf(date);
  // The average comes from the months before the purchase month, with bills matched against the
  // purchase month's fixed bills.
  o.average = routineAverage(plan, purchaseMonth, purchaseMonth).monthly;
  o.cushion = cushionOf(plan.document());
  o.months = simulatedMonths(plan, purchase, count, purchaseMonth, o.average);
  // The free limit is read for today's month, whatever the purchase date.
  if (card) o.available = cardAvailableLimit(plan, *card, monthOf(today));
  judge(plan, in, o);
  o.warning = spendingWarning(in, o);

  json::array reasons = reasonsFor(in, o, noCycle, purchase);
  return json::object{{"purchase", purchase},
                      {"installment", installmentValue(purchase, 0)},
                      {"total", o.total},
                      {"months", shownMonths(in, o.months)},
                      {"verdict", o.verdict},
                      {"reasons", std::move(reasons)},
                      {"warning", o.warning ? json::value(*o.warning) : json::value(nullptr)},
                      {"available", o.available ? json::value(*o.available) : json::value(nullptr)},
                      {"cushion", o.cushion},
                      {"forecast", o.average},
                      {"noCycle", noCycle}};
}

}  // namespace lorva
