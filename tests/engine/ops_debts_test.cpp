// The debt operations as the fronts call them: records by id, defaults from the engine's document and
// clock, argument errors, and debtsWithBills following a change of the linked bill.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class DebtOps : public testing::EngineFixture {
 protected:
  DebtOps() : EngineFixture("2025-04-20") {}
  void SetUp() override {
    EngineFixture::SetUp();
    // Today is 2025-04-20; bill b runs monthly at 500 through 2025 with only January marked paid,
    // debt d is tied to it through billId, and Ana's debt e stands alone.
    use(R"({
      "bills":[{"id":"b","name":"Parcela: Carro","recurrence":"monthly","start":"2025-01","end":"2025-12",
                "amount":500,"paid":{"2025-01":"2025-01-10"}}],
      "debts":[{"id":"d","name":"Carro","billId":"b","balance":10000,"minPayment":500,"installmentsLeft":24,
                "totalInstallments":12,"firstDue":"2025-01","dueDay":10,"contractAmount":5000,"monthlyRate":2},
               {"id":"e","name":"Ana","creditor":"Ana","balance":300,"minPayment":100}]})");
  }
};

TEST_F(DebtOps, ArgumentsAndResults) {
  struct Row {
    const char* op;
    const char* args;
    const char* result;
  };
  // With today 2025-04-20, four months count as paid, January to April, though only January is
  // marked; with 2025-02-10, February's own due day, only one does. loanTotals takes 12 × 500 =
  // 6000 against a contract of 5000 for 1000 of interest, and 2% a month compounds to 1.02^12 - 1,
  // about 26.82% a year. The given debt of 200 at 100 a month, with no rate, clears in two months.
  const Row rows[] = {
      {"loanFirstMonth", R"({"debt":"d"})", R"("2025-01")"},
      {"loanProgress", R"({"debt":"d"})", R"({"first":"2025-01","last":"2025-12","paid":4,"left":8,"current":5})"},
      {"loanProgress", R"({"debt":"d","today":"2025-02-10"})",
       R"({"first":"2025-01","last":"2025-12","paid":1,"left":11,"current":2})"},
      {"loanProgress", R"({"debt":{"name":"sem datas"}})", "null"},
      {"loanTotals", R"({"debt":"d"})", R"({"total":6000,"interest":1000,"yearlyRate":26.824179456254548})"},
      {"installmentPlanRate", R"({"debt":"e"})", "null"},
      {"linkedCardDebt", "{}", "0"},
      // 11 unpaid months of the bill: their present value, plus Ana's 300.
      {"totalDebt", "{}", "5331.76"},
      {"payoffPlan", R"({"debts":[{"name":"X","balance":200,"minPayment":100}],"strategy":"snowball"})",
       R"({"months":2,"totalInterest":0,"totalPaid":200,"series":[{"month":0,"balance":200},{"month":1,"balance":100},)"
       R"({"month":2,"balance":0}],"payoffOrder":[{"name":"X","month":2}],"feasible":true})"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(text(row.op, row.args), json::stringify(json::parse(row.result))) << row.op << " " << row.args;

  // With the bill, the first entry takes its status and date from January's paid mark and February
  // is next; without the bill, entry 3, April, still reads paid.
  json::value schedule = call("loanSchedule", R"({"debt":"d","bill":"b"})");
  EXPECT_EQ(json::stringify(schedule.as_array()[0]),
            R"({"n":1,"due":"2025-01-10","status":"paid","paidAt":"2025-01-10"})");
  EXPECT_EQ(json::getString(schedule.as_array()[1], "status"), "next");
  EXPECT_EQ(json::getString(call("loanSchedule", R"({"debt":"d"})").as_array()[3], "status"), "paid");

  // The document's debts by default, at their adjusted balances.
  json::value plan = call("payoffPlan", R"({"strategy":"avalanche","extra":100})");
  EXPECT_TRUE(plan.at("feasible").as_bool());
  EXPECT_EQ(json::stringify(plan.at("series").as_array()[0]), R"({"month":0,"balance":5331.76})");
}

TEST_F(DebtOps, BadArgumentsNameTheField) {
  struct Row {
    const char* op;
    const char* args;
    const char* field;
  };
  const Row rows[] = {
      {"payoffPlan", R"({"strategy":"rapido"})", "strategy"},
      {"payoffPlan", R"({})", "strategy"},
      {"payoffPlan", R"({"strategy":"avalanche","debts":{}})", "debts"},
      {"loanProgress", R"({"debt":"nada"})", "debt"},
      {"loanProgress", R"({"debt":"d","today":"2025-02-30"})", "today"},
      {"loanSchedule", R"({"debt":"d","bill":"nada"})", "bill"},
      {"rateFromPayment", R"({"pv":1000,"pmt":"100","n":12})", "pmt"},
  };
  // A call that returns is a failure, and the UserError must name the bad argument: a missing or
  // unknown strategy, debts as an object, an unknown id, an impossible date such as 2025-02-30, or
  // pmt given as text.
  for (const Row& row : rows) {
    try {
      call(row.op, row.args);
      ADD_FAILURE() << row.op << " " << row.args << " did not fail";
    } catch (const UserError& e) {
      EXPECT_EQ(e.field, row.field) << row.op << " " << row.args << ": " << e.what();
    }
  }
}

TEST_F(DebtOps, DebtsWithBillsFollowsTheBill) {
  // The linked bill overrides the debt's own 24: its 12 months less the paid January leave 11.
  EXPECT_EQ(json::getNumber(call("debtsWithBills", "{}").as_array()[0], "installmentsLeft"), 11);
  // The bill now ends in March with all three of its months paid.
  call("upsert", R"({"collection":"bills","record":{"id":"b","name":"Parcela: Carro","recurrence":"monthly",
    "start":"2025-01","end":"2025-03","amount":500,"paid":{"2025-01":"x","2025-02":"x","2025-03":"x"}}})");
  // With nothing left on the bill, d reads a balance of 0 and no installments left while its other
  // fields stay, and totalDebt is Ana's 300 alone.
  EXPECT_EQ(text("debtsWithBills", "{}"),
            json::stringify(json::parse(R"([{"id":"d","name":"Carro","billId":"b","balance":0,"minPayment":500,
              "installmentsLeft":0,"totalInstallments":12,"firstDue":"2025-01","dueDay":10,"contractAmount":5000,
              "monthlyRate":2},{"id":"e","name":"Ana","creditor":"Ana","balance":300,"minPayment":100}])")));
  EXPECT_EQ(text("totalDebt", "{}"), "300");
}

}  // namespace
}  // namespace lorva
