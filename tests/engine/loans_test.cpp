// A loan by the calendar: first month, progress, schedule with the linked bill, and totals.
#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/plan/loans.h"

namespace lorva {
namespace {

// A valid "YYYY-MM" firstDue is used even when startDate is earlier. Otherwise the month after
// startDate is used, rolling the year over, as in 2025-12-31 giving 2026-01. An unreadable
// firstDue falls back to startDate. With neither field usable, the result is nullopt.
TEST(Loans, FirstMonth) {
  struct Row {
    const char* debt;
    const char* first;  // "" for nothing
  };
  const Row rows[] = {
      {R"({"firstDue":"2025-03","startDate":"2024-12-20"})", "2025-03"},
      {R"({"startDate":"2025-01-15"})", "2025-02"},
      {R"({"startDate":"2025-12-31"})", "2026-01"},
      {R"({"firstDue":"março","startDate":"2025-01-15"})", "2025-02"},
      {R"({"firstDue":"2025-13"})", ""},
      {R"({})", ""},
  };
  // value_or("") lets the nullopt rows compare against "".
  for (const Row& row : rows) EXPECT_EQ(loanFirstMonth(json::parse(row.debt)).value_or(""), row.first) << row.debt;
}

// An installment counts as paid once its due day is before today. With firstDue 2025-01, dueDay 10
// and today 2025-04-10, January to March make paid 3 and current 4. left is the count minus paid,
// and last is the first month plus count minus 1. installmentsLeft 5 with paid 3 gives a count of
// 8, so last is 2025-08. With no count, last and left are null. After the final installment,
// current stays at 12. A future first month gives paid 0 and current 1.
TEST(Loans, Progress) {
  struct Row {
    const char* debt;
    const char* today;
    const char* progress;  // JSON, or null
  };
  const Row rows[] = {
      // Installments of 10 January, February and March are behind; the one of 10 April is today.
      {R"({"firstDue":"2025-01","dueDay":10,"totalInstallments":12})", "2025-04-10",
       R"({"first":"2025-01","last":"2025-12","paid":3,"left":9,"current":4})"},
      {R"({"firstDue":"2025-01","totalInstallments":12})", "2025-04-11",
       R"({"first":"2025-01","last":"2025-12","paid":4,"left":8,"current":5})"},
      {R"({"firstDue":"2025-01","dueDay":10,"totalInstallments":12})", "2026-06-01",
       R"({"first":"2025-01","last":"2025-12","paid":12,"left":0,"current":12})"},
      {R"({"firstDue":"2025-01","dueDay":10,"installmentsLeft":5})", "2025-04-10",
       R"({"first":"2025-01","last":"2025-08","paid":3,"left":5,"current":4})"},
      {R"({"firstDue":"2025-01","dueDay":10})", "2025-04-10",
       R"({"first":"2025-01","last":null,"paid":3,"left":null,"current":4})"},
      // Day 31 falls on 28 February.
      {R"({"firstDue":"2025-02","dueDay":31,"totalInstallments":3})", "2025-03-01",
       R"({"first":"2025-02","last":"2025-04","paid":1,"left":2,"current":2})"},
      {R"({"firstDue":"2025-05","totalInstallments":3})", "2025-04-10",
       R"({"first":"2025-05","last":"2025-07","paid":0,"left":3,"current":1})"},
      {R"({"dueDay":10,"totalInstallments":12})", "2025-04-10", "null"},
  };
  for (const Row& row : rows) {
    std::optional<LoanProgress> p = loanProgress(json::parse(row.debt), row.today);
    // The expected text is parsed and written again, so its spacing does not matter. A missing
    // progress compares as the text "null".
    EXPECT_EQ(p ? json::stringify(loanProgressToJson(*p)) : "null", json::stringify(json::parse(row.progress)))
        << row.debt << " " << row.today;
  }
}

// getString gives "" for a null paidAt, so an entry paid by the calendar reads like
// "2025-01-15:paid: ".
std::string statuses(const json::array& schedule) {
  std::string out;
  for (const json::value& e : schedule)
    out += json::getString(e, "due") + ":" + json::getString(e, "status") + ":" + json::getString(e, "paidAt") + " ";
  return out;
}

TEST(Loans, Schedule) {
  json::value debt = json::parse(R"({"firstDue":"2025-01","dueDay":15,"totalInstallments":4})");
  json::value bill = json::parse(R"({"paid":{"2025-01":"2025-01-14","2025-03":"2025-03-16"}})");
  // The bill's marks decide, whatever the calendar says; a month paid after an unpaid one stays paid.
  EXPECT_EQ(statuses(loanSchedule(debt, &bill, "2025-04-20")),
            "2025-01-15:paid:2025-01-14 2025-02-15:next: 2025-03-15:paid:2025-03-16 2025-04-15:open: ");
  // Without a bill, each installment due before today counts as paid with no paidAt. The first one
  // not yet due is "next" and the rest are "open".
  EXPECT_EQ(statuses(loanSchedule(debt, nullptr, "2025-02-16")),
            "2025-01-15:paid: 2025-02-15:paid: 2025-03-15:next: 2025-04-15:open: ");
  // Before the first due date, installment n=1 is already "next" and its paidAt is null.
  EXPECT_EQ(json::stringify(loanSchedule(debt, nullptr, "2025-01-01")[0]),
            R"({"n":1,"due":"2025-01-15","status":"next","paidAt":null})");
  // installmentsLeft alone gives no schedule, even though loanProgress accepts it. The next line
  // shows that missing firstDue also gives an empty schedule.
  EXPECT_TRUE(
      loanSchedule(json::parse(R"({"firstDue":"2025-01","installmentsLeft":4})"), nullptr, "2025-02-16").empty());
  EXPECT_TRUE(loanSchedule(json::parse(R"({"totalInstallments":4})"), nullptr, "2025-02-16").empty());
}

// total is minPayment times totalInstallments: 500 × 24 = 12000. interest is total minus
// contractAmount: 12000 − 10000 = 2000. yearlyRate compounds the 2% monthly rate: (1.02^12 − 1) ×
// 100 ≈ 26.82.
TEST(Loans, Totals) {
  json::value full = loanTotals(json::parse(R"({"minPayment":500,"totalInstallments":24,"contractAmount":10000,
                                                 "monthlyRate":2})"));
  EXPECT_EQ(json::getNumber(full, "total"), 12000);
  EXPECT_EQ(json::getNumber(full, "interest"), 2000);
  EXPECT_NEAR(json::getNumber(full, "yearlyRate"), 26.82, 0.005);
  // Without totalInstallments, every figure is null, even though a rate is present.
  EXPECT_EQ(json::stringify(loanTotals(json::parse(R"({"minPayment":500,"monthlyRate":0})"))),
            R"({"total":null,"interest":null,"yearlyRate":null})");
  // 333.333 × 3 is written as 1000, so the total is rounded. With no contractAmount or
  // monthlyRate, interest and yearlyRate stay null.
  EXPECT_EQ(json::stringify(loanTotals(json::parse(R"({"minPayment":333.333,"totalInstallments":3})"))),
            R"({"total":1000,"interest":null,"yearlyRate":null})");
}

}  // namespace
}  // namespace lorva
