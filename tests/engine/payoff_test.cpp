// The payoff simulation: strategies, rollover of finished payments, implied rates, and a debt that can
// never be paid.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/json.h"
#include "engine/plan/payoff.h"

namespace lorva {
namespace {

// Joins each paid-off debt as name@month, in payoff order, each followed by a space. So "A@2 B@4 "
// means A ended in month 2 and B in month 4, and a plan that pays nothing off gives an empty text.
std::string order(const PayoffResult& r) {
  std::string out;
  for (const PaidOff& p : r.payoffOrder) out += p.name + "@" + std::to_string(p.month) + " ";
  return out;
}

// Each row runs payoffPlan on its debts and checks the month count, payoff order and feasibility.
// In the rollover row, A's 1000 at 500 ends in month 2. B's 3000 falls by 500 in months 1 and 2,
// then by 1000 in months 3 and 4, so B ends in month 4 instead of month 6.
TEST(Payoff, Plans) {
  struct Row {
    const char* name;
    const char* debts;
    PayoffStrategy strategy;
    double extra;
    bool rollover;
    int months;
    const char* order;
    bool feasible;
    double totalInterest;
    double totalPaid;
  };
  const char* twoWithoutInterest = R"([{"name":"A","balance":1000,"minPayment":500},
                                       {"name":"B","balance":3000,"minPayment":500}])";
  const char* cheapAndDear = R"([{"name":"Cara","balance":2000,"monthlyRate":5,"minPayment":50},
                                 {"name":"Barata","balance":500,"monthlyRate":1,"minPayment":50}])";
  const Row rows[] = {
      // A's 500 moves to B from the month after A ends.
      {"rollover", twoWithoutInterest, PayoffStrategy::avalanche, 0, true, 4, "A@2 B@4 ", true, 0, 4000},
      {"only the minimums", twoWithoutInterest, PayoffStrategy::avalanche, 0, false, 6, "A@2 B@6 ", true, 0, 4000},
      {"avalanche: highest rate first", cheapAndDear, PayoffStrategy::avalanche, 400, true, 6, "Cara@6 Barata@6 ", true,
       342.49, 2842.49},
      {"snowball: smallest balance first", cheapAndDear, PayoffStrategy::snowball, 400, true, 6, "Barata@2 Cara@6 ",
       true, 421.08, 2921.08},
      // 50 of interest a month against a payment of 40: the total never falls.
      {"never paid", R"([{"name":"X","balance":1000,"monthlyRate":5,"minPayment":40}])", PayoffStrategy::avalanche, 0,
       true, 12, "", false, 0, 0},
      {"no payment without rollover", R"([{"name":"X","balance":1000,"monthlyRate":1}])", PayoffStrategy::avalanche,
       100, false, 0, "", false, 0, 0},
      // The implied rate (about 1.51% a month) wins over the stated one.
      {"implied rate", R"([{"name":"Carro","balance":10000,"minPayment":500,"installmentsLeft":24,"monthlyRate":9}])",
       PayoffStrategy::avalanche, 0, true, 24, "Carro@24 ", true, 2000, 12000},
      {"nothing owed", R"([{"name":"X","balance":0,"minPayment":100}])", PayoffStrategy::snowball, 0, true, 0, "", true,
       0, 0},
  };
  for (const Row& row : rows) {
    PayoffResult r = payoffPlan(json::parse(row.debts).as_array(), row.strategy, row.extra, row.rollover);
    EXPECT_EQ(r.months, row.months) << row.name;
    EXPECT_EQ(order(r), row.order) << row.name;
    EXPECT_EQ(r.feasible, row.feasible) << row.name;
    // The rows that can never be paid and the row with nothing owed carry zero totals, so they
    // skip these checks; 0.011 leaves a cent for rounding.
    if (row.totalPaid > 0) {
      EXPECT_NEAR(r.totalInterest, row.totalInterest, 0.011) << row.name;
      EXPECT_NEAR(r.totalPaid, row.totalPaid, 0.011) << row.name;
    }
    // The series holds a starting point plus one entry per simulated month. So the unpayable debt,
    // stopped at 12 months, still has 13 entries, and nothing owed has just one.
    ASSERT_EQ(r.series.size(), static_cast<size_t>(r.months) + 1) << row.name;
    if (row.feasible) {
      EXPECT_EQ(r.series.back().balance, 0) << row.name;
    }
  }
}

// Snowball with rollover on the two interest-free debts: the total falls by 1000 a month, first by
// both minimums, then by B's minimum plus A's freed 500.
TEST(Payoff, SeriesStartsWithTheTotalAndFallsEachMonth) {
  PayoffResult r = payoffPlan(json::parse(R"([{"name":"A","balance":1000,"minPayment":500},
                                               {"name":"B","balance":3000,"minPayment":500}])")
                                  .as_array(),
                              PayoffStrategy::snowball, 0, true);
  std::string series;
  for (const PayoffStep& s : r.series) series += std::to_string(s.month) + ":" + json::numberToString(s.balance) + " ";
  EXPECT_EQ(series, "0:4000 1:3000 2:2000 3:1000 4:0 ");
}

}  // namespace
}  // namespace lorva
