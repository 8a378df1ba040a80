/*
 * Runs the compound-interest simulation one month at a time. A Compounder carries the balance, the
 * contribution and the total invested. compoundSeries records a point after every step, while
 * monthsToTarget stops at the first month that reaches the target. Non-finite inputs become 0
 * before any step.
 */
#include "engine/plan/compound.h"

#include <cmath>
#include <string>

namespace lorva {
namespace {

double finite(double x) { return std::isfinite(x) ? x : 0; }

// One month of the simulation: interest on the balance, then the contribution.
struct Compounder {
  explicit Compounder(const CompoundInput& in)
      : rate(monthlyRateOf(finite(in.annualRate))),
        growth(finite(in.growth)),
        balance(finite(in.initial)),
        contribution(finite(in.monthly)) {}
  void step(int month) {
    balance = balance * (1 + rate) + contribution;
    invested += contribution;
    // The raise happens after months 12, 24 and so on, so it first applies in month 13: 100 with
    // growth 10 pays 110 from month 13 to 24.
    if (growth != 0 && month % 12 == 0) contribution *= 1 + growth / 100;
  }
  double rate, growth, balance, contribution, invested = 0;
};

}  // namespace

double monthlyRateOf(double annualPercent) {
  // A rate of −150 is taken as −99.99, which gives a monthly rate of about −0.536; NaN gives a
  // rate of 0.
  double annual = std::isfinite(annualPercent) ? std::max(annualPercent, kLowestYearlyRate) : 0;
  return std::pow(1 + annual / 100, 1.0 / 12) - 1;
}

std::vector<CompoundPoint> compoundSeries(const CompoundInput& in) {
  double years = finite(in.years);
  int months = std::max(0, static_cast<int>(std::lround(std::min(years, 1000.0) * 12)));
  double q = monthlyRateOf(finite(in.inflation));
  Compounder c(in);
  // The series counts the initial amount as invested, so month 0 shows no interest.
  c.invested = c.balance;
  std::vector<CompoundPoint> out;
  out.reserve(static_cast<size_t>(months) + 1);
  out.push_back({0, c.invested, c.balance, 0, c.balance});
  for (int m = 1; m <= months; ++m) {
    c.step(m);
    // The real value divides the balance by the monthly inflation factor compounded m times.
    out.push_back({m, c.invested, c.balance, c.balance - c.invested, c.balance / std::pow(1 + q, m)});
  }
  return out;
}

std::optional<int> monthsToTarget(const CompoundInput& in, double target, int limit) {
  Compounder c(in);
  if (c.balance >= target) return 0;
  for (int m = 1; m <= limit; ++m) {
    c.step(m);
    if (c.balance >= target) return m;
  }
  return std::nullopt;
}

std::string yearsAndMonths(int months) {
  int y = months / 12, m = months % 12;
  std::string out;
  if (y > 0) out = y == 1 ? "1 ano" : std::to_string(y) + " anos";
  if (m > 0) out += (out.empty() ? "" : " e ") + (m == 1 ? std::string("1 mês") : std::to_string(m) + " meses");
  return out;
}

}  // namespace lorva
