// The compound-interest simulator of the investments page: a monthly series of what an initial amount
// and monthly contributions become at a yearly rate, with inflation taken out for the real value, and
// how many months it takes to reach a target. Pure; safe from any thread.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// Yearly rates at or below −100 % have no monthly rate (the 12th root of a non-positive number); they
// are taken as this, and the form says so.
inline constexpr double kLowestYearlyRate = -99.99;
inline constexpr int kSimulatorMinYears = 1, kSimulatorMaxYears = 60;

// The monthly rate (a fraction) of a yearly percentage: (1 + annual ÷ 100)^(1/12) − 1, the yearly
// rate clamped to kLowestYearlyRate first. Never fails.
double monthlyRateOf(double annualPercent);

struct CompoundInput {
  double initial = 0;
  double monthly = 0;
  double annualRate = 0;  // percent a year
  double years = 0;       // the months are years × 12 rounded (not below 0)
  double inflation = 0;   // percent a year
  double growth = 0;      // percent a year the contribution grows by, after every 12th month
};

struct CompoundPoint {
  int month = 0;
  double invested = 0, balance = 0, interest = 0, real = 0;  // not rounded
};

// Month 0 then one point per month. Never fails; non-finite inputs count as 0.
std::vector<CompoundPoint> compoundSeries(const CompoundInput& input);

// The first month whose balance reaches `target`: 0 when the initial amount already does, nothing when
// no month up to `limit` does.
std::optional<int> monthsToTarget(const CompoundInput& input, double target, int limit = 1200);

// "1 ano e 2 meses", "1 ano", "5 meses" (0 months gives "").
std::string yearsAndMonths(int months);

}  // namespace lorva
