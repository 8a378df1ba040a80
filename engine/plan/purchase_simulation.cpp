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

struct SimMonth {
  std::string ym, due;
  double installment = 0, before = 0, after = 0, reserve = 0;
};

struct Verdict {
  std::string verdict;
  int red = 0, newlyRed = 0, alreadyRed = 0, tight = 0;
  const SimMonth* worst = nullptr;
};

Verdict classify(const std::vector<SimMonth>& months, bool reserve, double cushion, bool limitShort) {
  Verdict v;
  for (const SimMonth& m : months) {
    double before = m.before - (reserve ? m.reserve : 0), after = m.after - (reserve ? m.reserve : 0);
    if (after < 0) {
      ++v.red;
      if (before < 0) {
        ++v.alreadyRed;
        if (!v.worst || after < v.worst->after - (reserve ? v.worst->reserve : 0)) v.worst = &m;
      } else {
        ++v.newlyRed;
      }
    } else if (after < cushion) {
      ++v.tight;
    }
  }
  v.verdict = limitShort || v.newlyRed ? "no" : v.red ? "already" : v.tight ? "tight" : "ok";
  return v;
}

std::string n(int count) { return std::to_string(count); }

}  // namespace

json::value simulatePurchase(MonthPlan& plan, const PurchaseInput& in) {
  const std::string& today = plan.today();
  std::string date = in.date.value_or(today);
  requireDate(date);
  int count = std::max(1, static_cast<int>(std::round(in.count)));
  std::optional<double> installment;
  if (in.installment && *in.installment > 0) installment = roundCents(*in.installment);
  double total = installment ? roundCents(*installment * count) : in.total;

  const json::object* card = nullptr;
  if (in.cardId && !in.cardId->empty()) {
    card = plan.book().institution(*in.cardId);
    if (!card || json::getText(*card, "kind") != "card") throw UserError("Cartão não encontrado.");
  }
  json::object purchase{{"id", "simulation"},
                        {"name", trimText(in.name).empty() ? std::string("Compra simulada") : trimText(in.name)},
                        {"total", total},
                        {"count", count}};
  if (installment) purchase["installmentAmount"] = *installment;
  purchase["method"] = card ? "credito" : "boleto";
  bool noCycle = false;
  if (card) {
    purchase["institutionId"] = *in.cardId;
    if (plan.book().cycle(*card)) {
      purchase["firstDue"] = date;
      purchase["billing"] = "charge";
    } else {
      int day = cardDays(*card).due;
      purchase["firstDue"] = dateInMonth(addMonths(monthOf(date), 1), static_cast<double>(day ? day : kDefaultDueDay));
      purchase["billing"] = "due";
      noCycle = true;
    }
  } else {
    purchase["firstDue"] = addMonthsToDate(date, 1);
    purchase["billing"] = "due";
  }

  // The purchase only adds its installments to the months they fall in (they are no planned saving,
  // no envelope and no reminder), so a month's balance with it is the balance without it, less them.
  MonthPlan& counted = countedPlan(plan);
  std::map<std::string, SimMonth> byMonth;
  for (int i = 0; i < count; ++i) {
    std::string due = installmentDueDate(purchase, i, plan.book());
    SimMonth& m = byMonth[monthOf(due)];
    if (m.ym.empty()) m.ym = monthOf(due), m.due = due;
    m.installment += installmentValue(purchase, i);
  }
  std::string purchaseMonth = monthOf(date);
  double average = routineAverage(plan, purchaseMonth, purchaseMonth).monthly;
  double cushion = cushionOf(plan.document());
  std::vector<SimMonth> months;
  for (auto& [ym, m] : byMonth) {
    m.installment = roundCents(m.installment);
    m.before = counted.summary(ym).balance;
    m.after = roundCents(m.before - m.installment);
    if (ym >= purchaseMonth) m.reserve = std::max(0.0, average - routineSpending(plan, ym));
    months.push_back(m);
  }

  // Kept as a flag and a number: GCC cannot follow an optional through the later branches.
  bool hasAvailable = false;
  double free = 0;
  if (card) {
    if (std::optional<double> a = cardAvailableLimit(plan, *card, monthOf(today))) hasAvailable = true, free = *a;
  }
  bool limitShort = hasAvailable && total - free > 0.004;
  Verdict shown = classify(months, in.withSpending, cushion, limitShort);
  std::string verdict = shown.verdict;
  bool spendingCounts = in.withSpending && average > 0;
  bool noEvenWithout = false;
  if (spendingCounts && classify(months, false, cushion, limitShort).verdict == "no" ) noEvenWithout = true;
  std::optional<double> cash = cashMonthResult(plan, monthOf(today), in.withSpending);
  bool cashNegative = cash && *cash < 0;
  if (noEvenWithout) verdict = "no";
  else if (cashNegative && verdict == "ok") verdict = "tight";

  std::optional<std::string> warning;
  if (!cashNegative && !in.withSpending && average > 0) {
    Verdict counting = classify(months, true, cushion, limitShort);
    if (counting.verdict != shown.verdict) {
      std::string opening = "Contando seus gastos do dia a dia (média de " + formatMoney(average) + "/mês), ";
      if (counting.red > 0)
        warning = opening + (counting.red == 1 ? "um mês fica" : n(counting.red) + " meses ficam") + " no vermelho.";
      else if (counting.tight > 0)
        warning = opening + (counting.tight == 1 ? "um mês fica" : n(counting.tight) + " meses ficam") +
                  " abaixo da folga de " + formatMoney(cushion) + ".";
    }
  }

  json::array reasons;
  if (limitShort)
    reasons.emplace_back("O limite livre do cartão é " + formatMoney(free) + ": faltam " +
                         formatMoney(total - free) + " para a compra inteira.");
  std::string passes = shown.newlyRed == 1 ? "um mês passa" : n(shown.newlyRed) + " meses passam";
  if (shown.newlyRed && shown.alreadyRed) {
    reasons.emplace_back("Com a parcela, " + passes + " a fechar no vermelho, e " +
                         (shown.alreadyRed == 1 ? std::string("um mês que já fechava") : n(shown.alreadyRed) + " meses que já fechavam") +
                         " no vermelho " + (shown.alreadyRed == 1 ? "piora" : "pioram") + ".");
  } else if (shown.newlyRed) {
    reasons.emplace_back("Com a parcela, " + passes + " a fechar no vermelho.");
  } else if (shown.alreadyRed && verdict != "no" && shown.worst) {
    double missing = -(shown.worst->after - (in.withSpending ? shown.worst->reserve : 0));
    reasons.emplace_back("Mesmo sem a compra, " +
                         (shown.alreadyRed == 1 ? std::string("um mês já fecha") : n(shown.alreadyRed) + " meses já fecham") +
                         " no vermelho (o pior é " + monthShort(shown.worst->ym) + ", com " + formatMoney(missing) +
                         " faltando)" +
                         (spendingCounts ? ", contando a sua média de " + formatMoney(average) + " por mês em gastos do dia a dia" : "") +
                         ". A compra (" + formatMoney(total) + " no total) aumenta o que falta, mas não é ela que deixa " +
                         (shown.alreadyRed == 1 ? "esse mês" : "esses meses") + " no vermelho.");
  }
  if (noEvenWithout && shown.verdict != "no") {
    int red = classify(months, false, cushion, limitShort).newlyRed;
    reasons.emplace_back("Mesmo sem contar os gastos do dia a dia, a parcela deixa " +
                         (red == 1 ? std::string("um mês") : n(red) + " meses") + " no vermelho.");
  }
  if (shown.tight && !shown.red)
    reasons.emplace_back((shown.tight == 1 ? std::string("Um mês fica") : n(shown.tight) + " meses ficam") +
                         " abaixo da folga de " + formatMoney(cushion) + " que você quer guardar.");
  if (cashNegative)
    reasons.emplace_back("Pelo saldo das contas, elas chegam a ficar " + formatMoney(-*cash) + " no negativo neste mês" +
                         (spendingCounts ? ", contando a média dos gastos do dia a dia" : "") +
                         ". O que faltar agora sai do que sobraria nos próximos meses.");
  if (verdict == "ok")
    reasons.emplace_back(warning ? "Sem contar os gastos do dia a dia, todos os meses continuam no azul depois da parcela."
                                 : "Todos os meses continuam no azul depois da parcela.");
  if (noCycle)
    reasons.emplace_back("O cartão ainda não tem fechamento e vencimento: considerei a 1ª parcela em " +
                         formatDayMonth(json::getText(purchase, "firstDue")) + ".");

  json::array shownMonths;
  for (const SimMonth& m : months) {
    double reserve = in.withSpending ? m.reserve : 0;
    shownMonths.push_back(json::object{{"ym", m.ym},
                                       {"due", m.due},
                                       {"installment", m.installment},
                                       {"before", roundCents(m.before - reserve)},
                                       {"after", roundCents(m.after - reserve)}});
  }
  return json::object{{"purchase", purchase},
                      {"installment", installmentValue(purchase, 0)},
                      {"total", total},
                      {"months", std::move(shownMonths)},
                      {"verdict", verdict},
                      {"reasons", std::move(reasons)},
                      {"warning", warning ? json::value(*warning) : json::value(nullptr)},
                      {"available", hasAvailable ? json::value(free) : json::value(nullptr)},
                      {"cushion", cushion},
                      {"forecast", average},
                      {"noCycle", noCycle}};
}

}  // namespace lorva
