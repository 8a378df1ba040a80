// The 13th salary: INSS, shares, the two parts, and the records kept in the document.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/plan/thirteenth.h"

namespace lorva {
namespace {

TEST(Thirteenth, InssIsProgressive) {
  struct Row {
    double amount, inss;
  };
  // Zero and negative amounts give 0, and 1000 gives 75 (7.5%). From 8157.41 upward the result
  // stays at 951.63, so 20000 gives the same.
  const Row rows[] = {{0, 0},         {-50, 0},       {1000, 75},        {1518, 113.85},
                      {1750, 134.73}, {3000, 253.41}, {8157.41, 951.63}, {20000, 951.63}};
  // Results are compared exactly as doubles, so inssFor must return values equal to these
  // literals.
  for (const Row& row : rows) EXPECT_EQ(inssFor(row.amount), row.inss) << row.amount;
}

TEST(Thirteenth, WhoEarnsItAndWhen) {
  struct Row {
    const char* income;
    bool earns;
    int first, second;
  };
  // clt keeps November and December even when it has its own months. servidor uses its months in
  // ascending order ([7,3] gives 3 and 7), and a month of 13 falls back to 11 and 12. aposentado
  // defaults to April and May. Incomes that earn no 13th still report 11 and 12.
  const Row rows[] = {
      {R"({"employment": "clt"})", true, 11, 12},
      {R"({"employment": "clt", "thirteenthMonths": [6, 3]})", true, 11, 12},  // CLT follows the law
      {R"({"employment": "servidor", "thirteenthMonths": [7, 3]})", true, 3, 7},
      {R"({"employment": "servidor", "thirteenthMonths": [7, 13]})", true, 11, 12},
      {R"({"employment": "aposentado"})", true, 4, 5},
      {R"({"employment": "estagio"})", false, 11, 12},
      {R"({"employment": "autonomo"})", false, 11, 12},
      {R"({})", false, 11, 12},
  };
  for (const Row& row : rows) {
    json::value income = json::parse(row.income);
    EXPECT_EQ(hasThirteenth(income), row.earns) << row.income;
    auto months = thirteenthPayMonths(income);
    EXPECT_EQ(months[0], row.first) << row.income;
    EXPECT_EQ(months[1], row.second) << row.income;
  }
}

TEST(Thirteenth, Shares) {
  struct Row {
    const char* income;
    int upTo;
    int shares;
  };
  // A month counts once 15 days are worked. Hired 17 March, March counts; 18 March leaves 14 days,
  // so it does not. Hired 10 June gives June to December, 7 shares, or 6 up to November. An end of
  // 2025-08 gives 8. A missing or non-ISO hiredAt, or estagio, gives 0.
  const Row rows[] = {
      {R"({"employment": "clt", "hiredAt": "2025-03-17"})", 12, 10},  // 15 days in March count
      {R"({"employment": "clt", "hiredAt": "2025-03-18"})", 12, 9},
      {R"({"employment": "clt", "hiredAt": "2025-06-10"})", 12, 7},
      {R"({"employment": "clt", "hiredAt": "2025-06-10"})", 11, 6},
      {R"({"employment": "clt", "hiredAt": "2020-01-01", "end": "2025-08"})", 12, 8},
      {R"({"employment": "clt", "hiredAt": "2026-01-01"})", 12, 0},
      {R"({"employment": "clt", "hiredAt": "2025-02-14"})", 2, 1},
      {R"({"employment": "clt", "hiredAt": "2025-02-15"})", 2, 0},  // 14 days in February
      {R"({"employment": "clt"})", 12, 0},
      {R"({"employment": "clt", "hiredAt": "10/06/2025"})", 12, 0},
      {R"({"employment": "estagio", "hiredAt": "2020-01-01"})", 12, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(thirteenthShares(json::parse(row.income), 2025, row.upTo), row.shares) << row.income;
  // A year of 0 throws UserError; upTo is left at its default.
  EXPECT_THROW(thirteenthShares(json::parse(R"({"employment": "clt"})"), 0), UserError);
}

TEST(Thirteenth, ScheduleOfSomeoneHiredInJune) {
  json::value income = json::parse(R"({"id": "i1", "employment": "clt", "hiredAt": "2025-06-10", "gross": 3000,
      "deductions": [{"name": "INSS", "mode": "fixed", "value": 253.41}]})");
  // Seven shares of 3000/12=250 make a total of 1750. Part 1 is half of the 6 shares up to
  // November: 1500/2=750. Part 2 is 1750−750=1000, carrying INSS on the whole 1750, which is
  // 134.73.
  EXPECT_EQ(json::stringify(*thirteenthSchedule(income, 2025)),
            R"({"year":2025,"shares":7,"total":1750,"parts":[)"
            R"({"part":1,"month":"2025-11","day":30,"date":"2025-11-30","gross":750,"deductions":[]},)"
            R"({"part":2,"month":"2025-12","day":20,"date":"2025-12-20","gross":1000,"deductions":[)"
            R"j({"id":"13-i1-2025-inss","name":"INSS do 13º (estimado)","mode":"fixed","value":134.73}]}]})j");
}

TEST(Thirteenth, ScheduleVariants) {
  struct Row {
    const char* income;
    std::optional<double> firstPart;
    const char* expected;  // "total: part1 gross@date; part2 gross@date [deductions…]" or "-"
  };
  // For servidor, the total is December's override of 6000 and part 1 is half of October's 4800.
  // prev is 11% of 6000, 660, and the fixed IR is copied. A part 1 of 3500 leaves part 2 at 0, not
  // a negative amount. Months [12,12] make one part. Hired 20 November, only December counts:
  // 2400/12=200, with inss 7.5% of that, 15.
  const Row rows[] = {
      // Hired before the year: part 1 is half of October's gross; pension and tax shares of December.
      {R"({"id": "s", "employment": "servidor", "hiredAt": "2010-01-01", "gross": 5000,
           "overrides": {"2025-10": 4800, "2025-12": 6000},
           "deductions": [{"name": "RPPS", "mode": "percent", "value": 11},
                          {"name": "IRRF", "mode": "fixed", "value": 600}]})",
       std::nullopt, "6000: 2400@2025-11-30; 3600@2025-12-20 prev=660 ir=600"},
      // A part 1 already received with another amount: part 2 is the rest.
      {R"({"id": "c", "employment": "clt", "hiredAt": "2010-01-01", "gross": 3000})", 1600.5,
       "3000: 1600.5@2025-11-30; 1399.5@2025-12-20"},
      {R"({"id": "c", "employment": "clt", "hiredAt": "2010-01-01", "gross": 3000})", 3500,
       "3000: 3500@2025-11-30; 0@2025-12-20"},
      // Retiree without own months: April and May, day 20 both; part 1 from March's gross.
      {R"({"id": "r", "employment": "aposentado", "hiredAt": "2000-05-01", "gross": 2000,
           "deductions": [{"name": "Imposto de renda", "mode": "percent", "value": 0}]})",
       std::nullopt, "2000: 1000@2025-04-20; 1000@2025-05-20"},
      // Both parts in the same month: all of it in part 2.
      {R"({"id": "m", "employment": "servidor", "hiredAt": "2010-01-01", "gross": 1200,
           "thirteenthMonths": [12, 12]})",
       std::nullopt, "1200: 1200@2025-12-20"},
      // Hired on 20 November: November has 11 days worked, so nothing is earned by the first part.
      {R"({"id": "n", "employment": "clt", "hiredAt": "2025-11-20", "gross": 2400,
           "deductions": [{"name": "inss", "mode": "fixed", "value": 0}]})",
       std::nullopt, "200: 200@2025-12-20 inss=15"},
      {R"({"id": "e", "employment": "clt", "hiredAt": "2010-01-01", "gross": 3000, "end": "2025-10"})", std::nullopt,
       "-"},
      {R"({"id": "p", "employment": "autonomo", "hiredAt": "2010-01-01", "gross": 3000})", std::nullopt, "-"},
  };
  for (const Row& row : rows) {
    // firstPart, when given, is the amount already received as part 1.
    auto schedule = thirteenthSchedule(json::parse(row.income), 2025, row.firstPart);
    std::string got = "-";
    if (schedule) {
      got = json::numberToString(json::getNumber(*schedule, "total")) + ":";
      const char* sep = " ";
      for (const json::value& p : json::getArray(*schedule, "parts")) {
        got += sep + json::numberToString(json::getNumber(p, "gross")) + "@" + json::getString(p, "date");
        for (const json::value& d : json::getArray(p, "deductions")) {
          std::string id = json::getString(d, "id");
          // The text after the last '-' of a deduction id labels it; for example,
          // "13-i1-2025-inss" gives "inss".
          got += " " + id.substr(id.rfind('-') + 1) + "=" + json::numberToString(json::getNumber(d, "value"));
        }
        // From the second part on, entries are joined with "; ".
        sep = "; ";
      }
    }
    EXPECT_EQ(got, row.expected) << row.income;
  }
}

}  // namespace
}  // namespace lorva
