// Account balances and the cash forecast through the engine: which balance is believed, what rolls a
// typed balance forward (and what must not be counted twice), incomes still to come, scheduled
// payments that are bills already listed, and the month's low point and shortfall.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Every test here starts from 2025-05-02 as today, the day the typed balances in kTightMonth are
// dated; a row can pass another day as the second argument of use().
class CashOps : public testing::EngineFixture {
 protected:
  CashOps() : EngineFixture("2025-05-02") {}
};

// An account with 500 typed today, rent of 800 due on the 10th and a salary on the 15th.
const char* kTightMonth = R"({
  "institutions":[{"id":"a","kind":"bank","name":"Conta","manualBalance":500,"manualBalanceAt":"2025-05-02"}],
  "bills":[{"id":"r","name":"Aluguel","amount":800,"dueDay":10,"recurrence":"monthly","start":"2025-05",
            "institutionId":"a","method":"boleto","categoryId":"c-moradia"}],
  "incomes":[{"id":"s","name":"Salário","gross":3000,"day":15,"payRule":"fixed","start":"2025-01","institutionId":"a"}]})";

// Traced from 500 on hand: the rent takes it to -300 on the 10th and the salary lifts it back on
// the 15th, so the forecast ends at 500 - 800 + 3000 = 2700, the low point is -300, and the
// shortfall of 300 lasts from the 10th until the salary arrives.
TEST_F(CashOps, ShortfallBeforeTheSalary) {
  use(kTightMonth);
  // Each expected result is parsed and stringified before comparing, so only the values of the
  // literal count, not its spacing or line breaks.
  const struct {
    const char* op;
    const char* result;
  } rows[] = {
      {"cashForecast", R"({"cash":500,"due":800,"overdue":0,"incoming":3000,"end":2700})"},
      {"cashTimeline", R"([{"date":"2025-05-10","name":"Aluguel","amount":-800},
                          {"date":"2025-05-15","name":"Salário","amount":3000}])"},
      {"lowestPoint", R"({"value":-300,"date":"2025-05-10"})"},
      {"shortfall", R"({"date":"2025-05-10","until":"2025-05-10","missing":300,"names":["Aluguel"],
                       "arrives":"2025-05-15"})"},
  };
  // The op name goes into the failure message so a failing row can be told apart from the others.
  for (const auto& row : rows)
    EXPECT_EQ(text(row.op, R"({"month":"2025-05"})"), json::stringify(json::parse(row.result))) << row.op;

  // Already below zero: the shortfall starts today and deepens with the rent.
  use(R"({"institutions":[{"id":"a","kind":"bank","manualBalance":-50,"manualBalanceAt":"2025-05-02"}],
          "bills":[{"id":"r","name":"Aluguel","amount":800,"dueDay":10,"recurrence":"monthly","start":"2025-05"}]})");
  // Starting at -50, the account is short from today, and the rent adds 800 to reach -850 on the
  // 10th; no income is listed, so nothing arrives and arrives is null.
  EXPECT_EQ(text("shortfall", R"({"month":"2025-05"})"),
            R"({"date":"2025-05-02","until":"2025-05-10","missing":850,"names":["Aluguel"],"arrives":null})");

  // With no institution there is no balance to start from, and the forecast is null rather than a
  // forecast from zero.
  use(R"({"bills":[{"id":"r","name":"Aluguel","amount":800,"dueDay":10,"recurrence":"monthly","start":"2025-05"}]})");
  EXPECT_EQ(text("cashForecast", R"({"month":"2025-05"})"), "null");
}

// An income of nothing inside a shortfall is neither a payment nor the money that ends it: the shortfall
// names only payments and waits for an income that brings money.
TEST_F(CashOps, AZeroIncomeIsNeverAPayment) {
  // The last ']' in kTightMonth closes the incomes array, so this adds a second income, Bico, of 0
  // on the 12th, between the rent on the 10th and the salary on the 15th.
  std::string month(kTightMonth);
  month.insert(month.rfind(']'), R"(,{"id":"b","name":"Bico","gross":0,"day":12,"payRule":"fixed","start":"2025-01",
      "institutionId":"a"})");
  // moreBills is spliced into the bills array; shortfall and lowest are the expected results for
  // the document that results.
  struct Row {
    const char* moreBills;
    const char* shortfall;
    const char* lowest;
  } rows[] = {
      {"", R"({"date":"2025-05-10","until":"2025-05-10","missing":300,"names":["Aluguel"],"arrives":"2025-05-15"})",
       R"({"value":-300,"date":"2025-05-10"})"},
      {R"(,{"id":"l","name":"Luz","amount":100,"dueDay":13,"recurrence":"monthly","start":"2025-05","institutionId":"a"})",
       R"({"date":"2025-05-10","until":"2025-05-13","missing":400,"names":["Aluguel","Luz"],"arrives":"2025-05-15"})",
       R"({"value":-400,"date":"2025-05-13"})"},
  };
  // Second row: Luz takes 100 more on the 13th, so the low point moves to -400 on the 13th and the
  // shortfall runs until the 13th naming both bills; in both rows the money still arrives with the
  // salary on the 15th, not with Bico on the 12th.
  for (const Row& row : rows) {
    // The insertion point is just after the closing brace of the rent record, inside the bills
    // array, so the leading comma in moreBills makes it a second bill; the empty row leaves the
    // document unchanged.
    std::string doc = month;
    doc.insert(doc.find(R"("categoryId":"c-moradia"})") + std::string(R"("categoryId":"c-moradia"})").size(),
               row.moreBills);
    use(doc);
    EXPECT_EQ(text("shortfall", R"({"month":"2025-05"})"), json::stringify(json::parse(row.shortfall)))
        << row.moreBills;
    EXPECT_EQ(text("lowestPoint", R"({"month":"2025-05"})"), json::stringify(json::parse(row.lowest))) << row.moreBills;
  }
}

// What is left to pay this month follows the cash forecast once an account has a balance (a scheduled
// transfer leaves the account too); other months, or without a balance, it is the open payables.
TEST_F(CashOps, LeftToPayFollowsTheCashForecast) {
  // The last '}' closes the whole document, so this adds a transactions collection holding a
  // pending expense of 60 from account a on the 20th, a scheduled transfer.
  std::string month(kTightMonth);
  month.insert(month.rfind('}'), R"(,"transactions":[{"id":"t","type":"expense","amount":60,"date":"2025-05-20",
      "pending":true,"institutionId":"a","description":"Pix agendado Maria"}])");
  use(month);
  // May has a typed balance, so the figure follows the forecast: the rent of 800 plus the
  // scheduled 60.
  EXPECT_EQ(text("leftToPay", R"({"month":"2025-05"})"), "860");
  // June is not the forecast's month, so only the open payable counts: the monthly rent of 800.
  EXPECT_EQ(text("leftToPay", R"({"month":"2025-06"})"), "800");
  std::string noBalance = month;
  // Erasing only the amount keeps manualBalanceAt but leaves the account with no typed balance, so
  // even May falls back to the open payables.
  noBalance.erase(noBalance.find(R"("manualBalance":500,)"), std::string(R"("manualBalance":500,)").size());
  use(noBalance);
  EXPECT_EQ(text("leftToPay", R"({"month":"2025-05"})"), "800");
}

TEST_F(CashOps, WhichBalanceIsBelieved) {
  // today is passed to use() as the engine's date; account is the institution record and extra the
  // rest of the document after it.
  struct Row {
    const char* name;
    const char* today;
    const char* account;
    const char* extra;  // more collections of the document
    const char* balance;
  };
  // A bank-synced balance of 1000 taken at 10:00 UTC on 2025-05-01 through connection item i1.
  const char* linked = R"("externalId":"x","itemId":"i1","balance":1000,"balanceAt":"2025-05-01T10:00:00Z",)";
  // Lists i1 as a live connection; rows with an empty settings object stand for the connection
  // removed.
  const std::string connections = R"("settings":{"openFinance":{"items":[{"id":"i1"}]}})";
  // Both balances dated 2025-05-01: the bank's 1000 and a typed 200.
  const std::string synced7 =
      std::string(R"({"id":"a","kind":"bank",)") + linked + R"("manualBalance":200,"manualBalanceAt":"2025-05-01"})";
  const std::string bankOnly = std::string(R"({"id":"a","kind":"bank",)") + linked + R"("name":"x"})";
  // A bill of 100 marked paid on the 3rd, after the balance typed on the 2nd.
  auto paidBill = [](const char* method) {
    return std::string(R"("bills":[{"id":"b","name":"Luz","amount":100,"dueDay":3,"recurrence":"monthly",
      "start":"2025-01","institutionId":"a","method":")") +
           method + R"(","paid":{"2025-05":"2025-05-03"}}])";
  };
  const std::string boleto = paidBill("boleto"), credito = paidBill("credito");
  // Adds a statement debit of 101 on the 6th, the account's own record of that bill.
  const std::string boletoAndDebit = boleto + R"(,"transactions":[{"id":"t","type":"expense","amount":101,
      "date":"2025-05-06","institutionId":"a","description":"CEMIG"}])";
  const char* manual = R"({"id":"a","kind":"bank","manualBalance":500,"manualBalanceAt":"2025-05-02"})";
  const char* seenPix = R"({"id":"a","kind":"bank","manualBalance":500,"manualBalanceAt":"2025-05-02",
                            "manualBalanceSeen":["p1"]})";
  // From the typed 500 on the 2nd with p1 already seen: p1 is skipped, p2 takes 20, p3 adds 70, p4
  // on the 9th is after today, p5 is marked gone, so the balance is 500 - 20 + 70 = 550.
  const std::string pixes = R"("transactions":[
      {"id":"p1","type":"expense","amount":30,"date":"2025-05-02","institutionId":"a"},
      {"id":"p2","type":"expense","amount":20,"date":"2025-05-02","institutionId":"a"},
      {"id":"p3","type":"income","amount":70,"date":"2025-05-04","institutionId":"a"},
      {"id":"p4","type":"expense","amount":5,"date":"2025-05-09","institutionId":"a"},
      {"id":"p5","type":"expense","amount":9,"date":"2025-05-05","institutionId":"a","gone":true}])";
  // The first two rows differ only in today: the bank balance is believed 7 days after its sync
  // and the typed one at 8; without the connection the typed one wins even on the 2nd, and with no
  // typed balance a stale bank balance still stands. The last row gives 500 - 101 = 399: the debit
  // replaces the bill's 100 instead of adding to it.
  const Row rows[] = {
      {"synced 7 days ago: the bank", "2025-05-08", synced7.c_str(), connections.c_str(),
       R"({"id":"a","name":"","value":1000,"source":"openfinance","at":"2025-05-01T10:00:00Z"})"},
      {"synced 8 days ago: the typed balance rolled forward", "2025-05-09", synced7.c_str(), connections.c_str(),
       R"({"id":"a","name":"","value":200,"source":"manual","at":"2025-05-01"})"},
      {"connection removed: the typed balance", "2025-05-02", synced7.c_str(), R"("settings":{})",
       R"({"id":"a","name":"","value":200,"source":"manual","at":"2025-05-01"})"},
      {"stale bank balance without a typed one", "2025-06-30", bankOnly.c_str(), R"("settings":{})",
       R"({"id":"a","name":"x","value":1000,"source":"openfinance","at":"2025-05-01T10:00:00Z"})"},
      {"a typed balance already holds what it saw", "2025-05-08", seenPix, pixes.c_str(),
       R"({"id":"a","name":"","value":550,"source":"manual","at":"2025-05-02"})"},
      {"a bill marked paid by boleto leaves the account", "2025-05-08", manual, boleto.c_str(),
       R"({"id":"a","name":"","value":400,"source":"manual","at":"2025-05-02"})"},
      {"paid by credit card it does not", "2025-05-08", manual, credito.c_str(),
       R"({"id":"a","name":"","value":500,"source":"manual","at":"2025-05-02"})"},
      {"the statement's own debit stands for the marked bill", "2025-05-08", manual, boletoAndDebit.c_str(),
       R"({"id":"a","name":"","value":399,"source":"manual","at":"2025-05-02"})"},
  };
  for (const Row& row : rows) {
    // The document is built as an institutions array holding the one account, followed by the
    // row's extra collections.
    use(std::string(R"({"institutions":[)") + row.account + "]," + row.extra + "}", row.today);
    EXPECT_EQ(text("accountBalance", R"({"account":"a"})"), json::stringify(json::parse(row.balance))) << row.name;
  }
}

// For the 2nd: t1 but not t2 of the 3rd; the bill's May payment but not April's; the income's May
// receipt; installment 1, paid that day, and installment 2, listed as paid with no paidAt, but not
// installment 0 paid on 04-20. Keys are a transaction's id, or kind, record and month, or inst,
// record and index.
TEST_F(CashOps, DayKeysAreWhatTheFormMarksAsSeen) {
  use(R"({"institutions":[{"id":"a","kind":"bank"}],
    "transactions":[{"id":"t1","date":"2025-05-02","institutionId":"a"},{"id":"t2","date":"2025-05-03","institutionId":"a"}],
    "bills":[{"id":"b","institutionId":"a","paid":{"2025-05":"2025-05-02","2025-04":"2025-04-02"}}],
    "incomes":[{"id":"s","institutionId":"a","received":{"2025-05":"2025-05-02"}}],
    "purchases":[{"id":"p","institutionId":"a","method":"boleto","total":300,"count":3,"firstDue":"2025-04-20",
                  "paid":[0,1,2],"paidAt":{"0":"2025-04-20","1":"2025-05-02"}}]})");
  EXPECT_EQ(text("accountDayKeys", R"({"account":"a","date":"2025-05-02"})"),
            R"(["t1","bill:b:2025-05","inc:s:2025-05","inst:p:1","inst:p:2"])");
}

// The salary of 2500 has 2000 received through deposit d, which points at it with receives, so 500
// is still to come; it is listed dated today on the 6th and on the 20th, and dropped from the
// 21st.
TEST_F(CashOps, IncomesStillToCome) {
  const std::string partial = R"({"incomes":[{"id":"s","name":"Salário","gross":2500,"day":5,"start":"2025-01",
      "received":{"2025-05":"2025-05-05"}}],
    "transactions":[{"id":"d","type":"income","amount":2000,"date":"2025-05-05","receives":"inc:s:2025-05"}]})";
  struct Row {
    const char* today;
    const char* result;
  };
  const Row rows[] = {
      {"2025-05-06", R"([{"date":"2025-05-06","name":"Salário","amount":500}])"},
      {"2025-05-20", R"([{"date":"2025-05-20","name":"Salário","amount":500}])"},
      {"2025-05-21", "[]"},
  };
  for (const Row& row : rows) {
    use(partial, row.today);
    EXPECT_EQ(text("incomesToCome", R"({"month":"2025-05"})"), json::stringify(json::parse(row.result))) << row.today;
  }
}

// The pending 120 described as a bill payment is not listed beside Condomínio, which keeps its own
// 119 on the 12th; the unrelated PIX stays as a scheduled outflow linked to no bill.
TEST_F(CashOps, AScheduledSlipForAListedBillIsCountedOnce) {
  use(R"({"institutions":[{"id":"a","kind":"bank","manualBalance":1000,"manualBalanceAt":"2025-05-02"}],
    "bills":[{"id":"b","name":"Condomínio","amount":119,"dueDay":12,"recurrence":"monthly","start":"2025-05"}],
    "transactions":[
      {"id":"s1","type":"expense","pending":true,"amount":120,"date":"2025-05-10","institutionId":"a",
       "description":"PAGAMENTO DE CONTA"},
      {"id":"s2","type":"expense","pending":true,"amount":120,"date":"2025-05-11","institutionId":"a",
       "description":"PIX JOAO"}]})");
  EXPECT_EQ(text("outflowsDue", R"({"month":"2025-05"})"),
            json::stringify(json::parse(R"([{"date":"2025-05-12","name":"Condomínio","amount":119},
              {"date":"2025-05-11","name":"PIX JOAO","amount":120,"scheduled":true,"linked":false}])")));
  // Only one slip of 120 is counted, not both for 240.
  EXPECT_EQ(text("scheduledTotal", R"({"month":"2025-05"})"), "120");
}

}  // namespace
}  // namespace lorva
