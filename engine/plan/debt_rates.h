// The rate implied by a level installment: the bisection that finds it, the present value of the
// installments left, and the plan a debt's own figures imply. Pure; safe from any thread.
#pragma once

#include <optional>

#include "engine/core/json.h"

namespace lorva {

// The monthly rate (a fraction) at which n level payments of pmt are worth pv: bisection over [0, 1]
// for 100 rounds. Never fails; payments that cannot reach pv (pmt × n ≤ pv) give a rate near 0.
double rateFromPayment(double pv, double pmt, double n);

// Rates below this are taken as 0 in present values: the annuity factor (1 − (1 + a)^−n) ÷ a loses all
// its digits for such rates and would turn any balance into 0.
inline constexpr double kNegligibleRate = 1e-9;

// What n payments of pmt are worth at the monthly rate (a fraction): pmt × (1 − (1 + rate)^−n) ÷ rate,
// or pmt × n at a negligible rate. Not rounded.
double presentValue(double pmt, double rate, double n);

struct ImpliedPlan {
  int left = 0;
  double payment = 0;
  double rate = 0;  // monthly, a fraction
  bool includesInterest = false;
  std::optional<double> interestLeft;  // to the cent; nothing when the interest inside is unknown
};
json::value impliedPlanToJson(const ImpliedPlan& plan);

// The plan a debt's `balance`, `minPayment` and `installmentsLeft` imply; nothing when one of them is 0
// or less, or when the installments left add up to less than 98% of the balance. When they add up to at
// most 0.5% more than the balance (or less), the balance already holds the interest: rate 0.
std::optional<ImpliedPlan> installmentPlanRate(const json::value& debt);

}  // namespace lorva
