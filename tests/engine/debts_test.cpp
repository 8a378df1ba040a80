// The debt maths: the rate a level installment implies, debts lowered by the months their bill marks
// paid, what linked cards report, and the household's total.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/json.h"
#include "engine/plan/debt_rates.h"
#include "engine/plan/debts.h"
#include "engine/plan/plan_book.h"

namespace lorva {
namespace {

TEST(DebtRates, RateFromPaymentFindsTheLevelInstallmentRate) {
  EXPECT_NEAR(rateFromPayment(10000, 500, 24), 0.015131, 1e-6);
  EXPECT_NEAR(rateFromPayment(1000, 100, 12), 0.029229, 1e-6);
  // Payments that cannot repay the value give a rate of nearly nothing, which present values treat as 0.
  EXPECT_LT(rateFromPayment(1000, 10, 12), kNegligibleRate);
  EXPECT_EQ(presentValue(100, rateFromPayment(1000, 10, 12), 3), 300);
  EXPECT_NEAR(presentValue(500, 0.015130844, 3), 1455.7267, 1e-4);
}

TEST(DebtRates, ImpliedPlan) {
  struct Row {
    const char* debt;
    const char* plan;  // JSON of the plan, "null" for none; the rate is checked apart
    double rate;
  };
  const Row rows[] = {
      {R"({"balance":10000,"minPayment":500,"installmentsLeft":24})",
       R"({"left":24,"payment":500,"rate":0,"includesInterest":false,"interestLeft":2000})", 0.0151308},
      // The installments add up to the balance: the interest is already inside when the debt has a rate.
      {R"({"balance":12000,"minPayment":500,"installmentsLeft":24,"monthlyRate":2})",
       R"({"left":24,"payment":500,"rate":0,"includesInterest":true,"interestLeft":null})", 0},
      {R"({"balance":12000,"minPayment":500,"installmentsLeft":24})",
       R"({"left":24,"payment":500,"rate":0,"includesInterest":false,"interestLeft":0})", 0},
      // Up to 0.5% above the balance still counts as the balance.
      {R"({"balance":11950,"minPayment":500,"installmentsLeft":24})",
       R"({"left":24,"payment":500,"rate":0,"includesInterest":false,"interestLeft":0})", 0},
      // 1% below the balance: no interest to find (not a rate squeezed towards nothing).
      {R"({"balance":10000,"minPayment":412.5,"installmentsLeft":24,"monthlyRate":3})",
       R"({"left":24,"payment":412.5,"rate":0,"includesInterest":true,"interestLeft":null})", 0},
      {R"({"balance":20000,"minPayment":500,"installmentsLeft":24,"monthlyRate":2})", "null", 0},
      {R"({"balance":10000,"minPayment":500,"installmentsLeft":0})", "null", 0},
      {R"({"balance":10000,"minPayment":0,"installmentsLeft":24})", "null", 0},
      {R"({"balance":0,"minPayment":500,"installmentsLeft":24})", "null", 0},
      {R"({"balance":"10000","minPayment":500,"installmentsLeft":24})", "null", 0},
  };
  for (const Row& row : rows) {
    std::optional<ImpliedPlan> plan = installmentPlanRate(json::parse(row.debt));
    if (std::string_view(row.plan) == "null") {
      EXPECT_FALSE(plan) << row.debt;
      continue;
    }
    ASSERT_TRUE(plan) << row.debt;
    EXPECT_NEAR(plan->rate, row.rate, 1e-7) << row.debt;
    plan->rate = 0;
    EXPECT_EQ(json::stringify(impliedPlanToJson(*plan)), json::stringify(json::parse(row.plan))) << row.debt;
  }
}

// A bill from January to December that pays debt "d"; `paidMonths` of its months are marked paid.
json::value documentWith(const char* debt, int paidMonths, const char* billExtra = "") {
  std::string paid;
  for (int m = 1; m <= paidMonths; ++m)
    paid += std::string(paid.empty() ? "" : ",") + "\"2025-" + (m < 10 ? "0" : "") + std::to_string(m) + "\":\"2025-" +
            (m < 10 ? "0" : "") + std::to_string(m) + "-05\"";
  return json::parse(std::string(R"({"debts":[)") + debt + R"(],"bills":[{"id":"b","name":"Parcela: Carro",
    "recurrence":"monthly","start":"2025-01","end":"2025-12","amount":500,"paid":{)" +
                     paid + "}" + billExtra + "}]}");
}

TEST(Debts, DebtsWithBills) {
  struct Row {
    const char* name;
    const char* debt;
    int paidMonths;
    const char* billExtra;
    double balance;
    int left;
  };
  const char* loan = R"({"id":"d","billId":"b","balance":10000,"minPayment":500,"installmentsLeft":24)";
  auto with = [&](const char* more) { return std::string(loan) + more + "}"; };
  const std::string plain = with(""), off = with(R"(,"billOff":true)"), linked = with(R"(,"externalId":"x")"),
                    noBill = with(R"(,"billId":"nada")"), inside = R"({"id":"d","billId":"b","balance":10000,
                    "minPayment":412.5,"installmentsLeft":24,"monthlyRate":3})",
                    few = R"({"id":"d","billId":"b","balance":1400,"minPayment":500,"installmentsLeft":3})";
  const Row rows[] = {
      {"9 of 12 paid: present value of 3 payments", plain.c_str(), 9, "", 1455.73, 3},
      {"all paid", plain.c_str(), 12, "", 0, 0},
      {"no month paid: 12 still fewer than 24", plain.c_str(), 0, "", 5449.31, 12},
      {"link switched off", off.c_str(), 9, "", 10000, 24},
      {"a bank's loan keeps the bank's figures", linked.c_str(), 9, "", 10000, 24},
      {"the bill is gone", noBill.c_str(), 9, "", 10000, 24},
      {"a one-off bill", plain.c_str(), 9, R"(,"recurrence":"once")", 10000, 24},
      {"a bill without end", plain.c_str(), 9, R"(,"end":null)", 10000, 24},
      {"a bill ending before it starts", plain.c_str(), 0, R"(,"end":"2024-12")", 10000, 24},
      {"unpaid months not fewer than the plan's", few.c_str(), 9, "", 1400, 3},
      // Installments just under the balance: rate 0, so 3 months are worth 3 payments, never 0.
      {"interest already inside", inside.c_str(), 9, "", 1237.5, 3},
  };
  for (const Row& row : rows) {
    json::value doc = documentWith(row.debt, row.paidMonths, row.billExtra);
    json::array debts = debtsWithBills(doc);
    ASSERT_EQ(debts.size(), 1u) << row.name;
    EXPECT_DOUBLE_EQ(json::getNumber(debts[0], "balance"), row.balance) << row.name;
    EXPECT_EQ(json::getNumber(debts[0], "installmentsLeft"), row.left) << row.name;
  }
}

TEST(Debts, LinkedCardDebtTakesTheLargestBalanceOfEachSharedLimit) {
  json::value doc = json::parse(R"({"institutions":[
    {"id":"c1","kind":"card","externalId":"e1","limitGroup":"lg-a","balance":800},
    {"id":"c2","kind":"card","externalId":"e2","limitGroup":"lg-a","balance":900.5},
    {"id":"c3","kind":"card","externalId":"e3","balance":300.25},
    {"id":"c4","kind":"card","balance":500},
    {"id":"c5","kind":"card","externalId":"e5","balance":"700"},
    {"id":"c6","kind":"card","externalId":"e6","balance":-50},
    {"id":"a1","kind":"bank","externalId":"e7","balance":5000}]})");
  EXPECT_DOUBLE_EQ(linkedCardDebt(doc), 1200.75);
}

TEST(Debts, TotalDebtAddsPlansNotCoveredByACardBalance) {
  json::value doc = json::parse(R"({
    "institutions":[
      {"id":"linked","kind":"card","externalId":"e1","balance":1000},
      {"id":"manual","kind":"card","name":"Manual"}],
    "debts":[{"id":"d","balance":2500.10}],
    "purchases":[
      {"id":"p1","institutionId":"linked","method":"credito","total":600,"count":6,"firstDue":"2025-01-10"},
      {"id":"p2","institutionId":"manual","total":100,"count":3,"firstDue":"2025-01-10","paid":[0]},
      {"id":"p3","method":"boleto","total":300,"count":3,"firstDue":"2025-01-20","paid":[0,1,1.5]}]})");
  PlanBook book(doc, "2025-02-01");
  // 2,500.10 + 66.67 (p2's last two) + 100 (p3's last) + 1,000 reported by the linked card.
  EXPECT_DOUBLE_EQ(totalDebt(book), 3666.77);
}

}  // namespace
}  // namespace lorva
