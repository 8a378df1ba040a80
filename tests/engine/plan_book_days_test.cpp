// A book made for a new day from the previous day's book of the same document shares its reading of the
// transactions; every answer must still be the one a book made afresh for that day gives, with a sound
// document and with one whose damaged record the book leaves out.
#include <gtest/gtest.h>

#include <string>

#include "engine/plan/allowance.h"
#include "engine/plan/cash_forecast.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/month_status.h"

namespace lorva {
namespace {

// An account with a balance, a card with an installment plan, a salary, rent, spending on several days and
// a scheduled debit: figures that move from one day to the next.
json::value household(bool damaged) {
  json::value doc = json::parse(R"({
    "settings":{"categoryLimits":{"c-mercado":500},"spendCushion":100},
    "categories":[{"id":"c-mercado","group":"essenciais"},{"id":"c-lazer","group":"lazer"}],
    "institutions":[
      {"id":"acc","kind":"bank","name":"Conta","manualBalance":2000,"manualBalanceAt":"2025-03-01"},
      {"id":"m","kind":"card","name":"Cartão Azul","closingDay":3,"dueDay":10,"limit":3000}],
    "incomes":[{"id":"s","name":"Salário","gross":5000,"day":5,"payRule":"fixed","start":"2025-01","institutionId":"acc"}],
    "bills":[{"id":"r","name":"Aluguel","amount":1500,"dueDay":18,"recurrence":"monthly","start":"2025-01",
              "institutionId":"acc","method":"boleto","categoryId":"c-moradia"}],
    "purchases":[{"id":"p","name":"TV","institutionId":"m","total":900,"count":3,"firstDue":"2025-03-10"}],
    "transactions":[
      {"id":"t1","type":"expense","amount":80,"date":"2025-03-14","institutionId":"acc","categoryId":"c-mercado"},
      {"id":"t2","type":"expense","amount":45.5,"date":"2025-03-15","institutionId":"acc","categoryId":"c-mercado"},
      {"id":"t3","type":"expense","amount":120,"date":"2025-03-02","institutionId":"m","categoryId":"c-lazer"},
      {"id":"t4","type":"expense","amount":60,"date":"2025-03-20","pending":true,"institutionId":"acc"},
      {"id":"t5","type":"expense","amount":1500,"date":"2025-04-18","pending":true,"institutionId":"acc"}]})");
  if (damaged)
    doc.as_object()["transactions"].as_array().push_back(
        json::parse(R"({"id":"bad","type":"expense","amount":50,"date":"ontem","institutionId":"acc"})"));
  return doc;
}

json::value orNull(const std::optional<Allowance>& a) { return a ? toJson(*a) : json::value(nullptr); }
json::value orNull(const std::optional<CashForecast>& f) { return f ? toJson(*f) : json::value(nullptr); }

// What the pages ask of a book's plan, as one text to compare.
std::string answers(PlanBook& book) {
  MonthPlan plan(book);
  json::object out;
  for (const std::string month : {"2025-03", "2025-04"}) {
    out["payables " + month] = toJson(plan.payables(month));
    out["grouped " + month] = toJson(plan.grouped(month));
    out["summary " + month] = toJson(plan.summary(month));
    json::array limits;
    for (const CategoryLimit& c : categoryLimitStatus(plan, month)) limits.push_back(toJson(c));
    out["limits " + month] = limits;
    out["leftToPay " + month] = leftToPay(plan, month);
    out["cash " + month] = orNull(cashForecast(plan, month));
  }
  json::array unmatched;
  for (const std::string& id : unmatchedScheduled(plan)) unmatched.push_back(json::value(id));
  out["unmatched"] = unmatched;
  out["allowance"] = orNull(dailyAllowance(plan));
  out["transactions"] = book.transactions().all().size();
  return json::stringify(out);
}

TEST(PlanBookDays, ABookForTheNextDayAnswersAsAFreshOne) {
  struct Row {
    const char *earlier, *later;
  } rows[] = {{"2025-03-14", "2025-03-15"}, {"2025-03-15", "2025-03-21"}, {"2025-03-31", "2025-04-01"}};
  for (bool damaged : {false, true}) {
    json::value doc = household(damaged);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.earlier) + " → " + row.later + (damaged ? " (damaged record)" : ""));
      auto earlier = std::make_unique<PlanBook>(doc, row.earlier);
      std::string before = answers(*earlier);  // the earlier book has read everything it shares
      PlanBook later(*earlier, row.later);
      earlier.reset();  // the new day's book does not depend on the earlier one staying
      PlanBook fresh(doc, row.later);
      std::string expected = answers(fresh);
      EXPECT_EQ(answers(later), expected);
      EXPECT_NE(before, expected);  // the day does move the figures
    }
  }
}

}  // namespace
}  // namespace lorva
