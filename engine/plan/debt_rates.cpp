/*
 * Finds the monthly rate of a level-payment loan by bisection and values the payments left at a
 * rate. installmentPlanRate combines the two to build, from a debt's balance, payment and
 * installments left, the plan those figures imply.
 */
#include "engine/plan/debt_rates.h"

#include <cmath>

#include "engine/core/money.h"

namespace lorva {

double rateFromPayment(double pv, double pmt, double n) {
  double low = 0, high = 1;
  for (int round = 0; round < 100; ++round) {
    double mid = (low + high) / 2;
    // The annuity value falls as the rate rises, so a value still above pv means the rate must be
    // higher. mid starts at 0.5 and stays above 0, so the division never meets zero.
    if (pmt * (1 - std::pow(1 + mid, -n)) / mid > pv) low = mid;
    else high = mid;
  }
  return (low + high) / 2;
}

double presentValue(double pmt, double rate, double n) {
  // The negated comparison sends a NaN rate to the zero-rate branch too.
  if (!(rate >= kNegligibleRate)) return pmt * n;
  return pmt * (1 - std::pow(1 + rate, -n)) / rate;
}

json::value impliedPlanToJson(const ImpliedPlan& plan) {
  json::object out{
      {"left", plan.left}, {"payment", plan.payment}, {"rate", plan.rate}, {"includesInterest", plan.includesInterest}};
  out["interestLeft"] = plan.interestLeft ? json::value(*plan.interestLeft) : json::value(nullptr);
  return out;
}

std::optional<ImpliedPlan> installmentPlanRate(const json::value& debt) {
  double left = mathRound(json::getNumber(debt, "installmentsLeft"));
  double payment = json::getNumber(debt, "minPayment");
  double balance = json::getNumber(debt, "balance");
  // One isfinite test on the product catches an infinite or NaN value in any of the three figures.
  if (!(left > 0) || !(payment > 0) || !(balance > 0) || !std::isfinite(left * payment * balance)) return std::nullopt;
  double remaining = payment * left;
  // For example, a balance of 1000 with 10 installments of 97 gives 970, below 980, so there is no
  // plan.
  if (remaining < balance * 0.98) return std::nullopt;
  ImpliedPlan plan;
  plan.left = static_cast<int>(std::min(left, 1e6));
  plan.payment = payment;
  // Signed on purpose: installments that add up to a little less than the balance also mean "no
  // interest left to find", never a rate that the bisection can only squeeze towards 0.
  if (remaining - balance <= remaining * 0.005) {
    bool hasRate = json::getNumber(debt, "monthlyRate") > 0;
    plan.includesInterest = hasRate;
    if (!hasRate) plan.interestLeft = 0.0;
    return plan;
  }
  // With 12 installments of 100 on 1000, the extra 200 exceeds 0.5% of 1200 (that is, 6), so a
  // rate is solved for.
  plan.rate = rateFromPayment(balance, payment, left);
  plan.interestLeft = roundCents(remaining - balance);
  return plan;
}

}  // namespace lorva
