// The month's derived figures through the engine: a card's month (invoice, credits, limit in use),
// what was put aside, which payments the bank will confirm, the allowance's cash view and the purchase
// simulation's verdicts. Each case sets today with the fixed clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class MonthFigures : public testing::EngineFixture {
 protected:
  MonthFigures() : EngineFixture("2025-03-15") {}
};

// Card "c" closes on the 3rd and is due on the 10th, so March's invoice gathers 4 February to 3 March.
// Card "e" closes on the 25th and is due on the 5th of the next month: March's invoice gathers 26
// January to 25 February. Card "d" has no closing day: its invoice is the calendar month.
constexpr const char* kCards = R"({
  "institutions":[{"id":"c","name":"Cartão Azul","kind":"card","closingDay":3,"dueDay":10},
                  {"id":"e","name":"Cartão Roxo","kind":"card","closingDay":25,"dueDay":5},
                  {"id":"d","name":"Cartão Verde","kind":"card","dueDay":10},
                  {"id":"acc","name":"Conta","kind":"bank"}],
  "purchases":[
    {"id":"p","name":"TV","institutionId":"c","total":300,"count":3,"firstDue":"2025-03-10","billing":"due","paid":[0]},
    {"id":"q","name":"Sofá","institutionId":"c","total":100,"count":2,"firstDue":"2025-04-10","billing":"due"},
    {"id":"g","name":"Geladeira","institutionId":"c","method":"boleto","total":999,"count":1,"firstDue":"2025-03-10"},
    {"id":"f","name":"Fone","institutionId":"d","total":120,"count":1,"firstDue":"2025-03-10","billing":"due"}],
  "bills":[
    {"id":"st","name":"Streaming","amount":45,"dueDay":10,"recurrence":"monthly","start":"2025-01","institutionId":"c","method":"credito"},
    {"id":"me","name":"Mercado","amount":200,"noDueDay":true,"recurrence":"monthly","start":"2025-01","categoryId":"c-mercado",
     "kind":"essential","institutionId":"c","method":"credito"}],
  "transactions":[
    {"id":"t1","type":"expense","amount":50,"date":"2025-02-03","institutionId":"c"},
    {"id":"t2","type":"expense","amount":85,"date":"2025-02-04","institutionId":"c"},
    {"id":"s0","type":"expense","amount":100,"date":"2025-02-10","institutionId":"c","settles":"inst:p:0"},
    {"id":"r1","type":"income","amount":30,"date":"2025-02-20","institutionId":"c","description":"Estorno"},
    {"id":"pay","type":"income","amount":500,"date":"2025-02-25","institutionId":"c","cardPayment":true},
    {"id":"t3","type":"expense","amount":20,"date":"2025-03-03","institutionId":"c","categoryId":"c-mercado"},
    {"id":"t4","type":"expense","amount":40,"date":"2025-03-04","institutionId":"c"},
    {"id":"r2","type":"income","amount":15,"date":"2025-03-08","institutionId":"c","description":"Estorno"},
    {"id":"e1","type":"expense","amount":25,"date":"2025-01-25","institutionId":"e"},
    {"id":"e2","type":"expense","amount":35,"date":"2025-01-26","institutionId":"e"},
    {"id":"e3","type":"expense","amount":45,"date":"2025-02-25","institutionId":"e"},
    {"id":"e4","type":"expense","amount":55,"date":"2025-02-26","institutionId":"e"},
    {"id":"d0","type":"expense","amount":70,"date":"2025-02-28","institutionId":"d"},
    {"id":"d1","type":"expense","amount":60,"date":"2025-03-01","institutionId":"d"},
    {"id":"d2","type":"expense","amount":10,"date":"2025-03-31","institutionId":"d"}]})";

TEST_F(MonthFigures, CardMonthSummaryGathersTheInvoiceOfTheStatementWindow) {
  // c: committed = TV's two unpaid installments (200) + the sofa (100); the slip-paid fridge is not on
  // the card. The installment's own statement line (s0) settles it, so it is not spending again; the
  // card payment is neither spending nor a credit. The envelope counts only what it has not spent yet
  // (March: 200 − 20 spent on the card). Used: on the 15th the invoice due on 10 March (closed on the
  // 3rd) is past, so only what came after (40 − 15) sits on top of what is committed; on the 5th the
  // last invoice due is February's (closed 3 February), so everything since then is still owed.
  struct Row {
    const char* card;
    const char* month;
    const char* today;
    const char* summary;
  } rows[] = {
      {"c", "2025-03", "2025-03-15",
       R"({"committed":300,"invoice":400,"invoiceInstallments":100,"invoiceTx":105,"invoiceBills":225,"credits":30,"used":325})"},
      {"c", "2025-04", "2025-03-15",
       R"({"committed":300,"invoice":420,"invoiceInstallments":150,"invoiceTx":40,"invoiceBills":245,"credits":15,"used":325})"},
      // 300 + (85 + 100 + 20 + 40) − (30 + 15).
      {"c", "2025-03", "2025-03-05",
       R"({"committed":300,"invoice":400,"invoiceInstallments":100,"invoiceTx":105,"invoiceBills":225,"credits":30,"used":500})"},
      {"e", "2025-03", "2025-03-15",
       R"({"committed":0,"invoice":80,"invoiceInstallments":0,"invoiceTx":80,"invoiceBills":0,"credits":0,"used":55})"},
      {"d", "2025-03", "2025-03-15",
       R"({"committed":120,"invoice":190,"invoiceInstallments":120,"invoiceTx":70,"invoiceBills":0,"credits":0,"used":190})"},
  };
  for (const Row& r : rows) {
    use(kCards, r.today);
    EXPECT_EQ(text("cardMonthSummary", std::string(R"({"cardId":")") + r.card + R"(","month":")" + r.month + "\"}"),
              r.summary)
        << r.card << " " << r.month << " on " << r.today;
  }
  for (const char* id : {"nope", "acc"})
    EXPECT_THROW(call("cardMonthSummary", std::string(R"({"cardId":")") + id + R"(","month":"2025-03"})"), UserError)
        << id;
}

// A card's days are read one way everywhere: the invoice a charge joins (invoiceDueForDate) is the one
// whose statement window holds it in the card's month (cardMonthSummary), whatever the typed closing
// day looks like. A closing day of 10.6 is the 11th and 32 the 31st, as the cycle reads them.
TEST_F(MonthFigures, AChargeJoinsTheSameInvoiceInEveryView) {
  struct Row {
    const char* closingDay;
    const char* charge;
    const char* due;
  } rows[] = {
      {"10.6", "2025-03-11", "2025-03-20"},  // closes on the 11th: the charge is on the closing day
      {"10.4", "2025-03-11", "2025-04-20"},  // closes on the 10th: the charge joins the next invoice
      {"32", "2025-03-05", "2025-04-20"},    // closes on the last day, due on the 20th of the next month
      {"32", "2025-02-28", "2025-03-20"},    // February closes on the 28th
      {"31", "2025-03-31", "2025-04-20"},
  };
  for (const Row& r : rows) {
    use(std::string(R"({"institutions":[{"id":"m","kind":"card","name":"Cartão","closingDay":)") + r.closingDay +
        R"(,"dueDay":20}],"transactions":[{"id":"t","type":"expense","amount":100,"date":")" + r.charge +
        R"(","institutionId":"m"}]})");
    std::string where = std::string("closing day ") + r.closingDay + ", charge " + r.charge;
    EXPECT_EQ(json::stringify(call("invoiceDueForDate", std::string(R"({"card":"m","date":")") + r.charge + "\"}")),
              std::string("\"") + r.due + "\"")
        << where;
    std::string dueMonth = std::string(r.due).substr(0, 7);
    for (int k = -1; k <= 1; ++k) {
      std::string month = addMonths(dueMonth, k);
      json::value summary = call("cardMonthSummary", R"({"cardId":"m","month":")" + month + "\"}");
      EXPECT_DOUBLE_EQ(json::getNumber(summary, "invoiceTx"), k == 0 ? 100 : 0) << where << ", month " << month;
    }
  }
}

TEST_F(MonthFigures, ContributionsNetWithdrawalsAndSkipWhatPlannedBillsCount) {
  struct Row {
    const char* what;
    const char* bills;
    const char* contributions;
    const char* transactions;
    double contributed, payables, futuro;
  } rows[] = {
      {"contributions of the month only, to the cent; transfers and gone moves are not savings", "[]",
       R"([{"id":"c1","date":"2025-03-02","amount":300.1},{"id":"c2","date":"2025-03-28","amount":199.2},
           {"id":"c0","date":"2025-02-27","amount":1000}])",
       R"([{"id":"x","type":"expense","amount":80,"date":"2025-03-05","reserve":true,"transfer":"pair"},
           {"id":"y","type":"expense","amount":90,"date":"2025-03-06","reserve":true,"gone":true}])",
       499.3, 0, 499.3},
      {"a withdrawal from savings nets against money put in", "[]", R"([{"id":"c1","date":"2025-03-01","amount":100}])",
       R"([{"id":"in","type":"expense","amount":400,"date":"2025-03-10","reserve":true},
           {"id":"out","type":"income","amount":150,"date":"2025-03-12","reserve":true}])",
       350, 0, 350},
      {"withdrawing more than was put in never lowers the contributions", "[]",
       R"([{"id":"c1","date":"2025-03-01","amount":50}])",
       R"([{"id":"in","type":"expense","amount":100,"date":"2025-03-10","reserve":true},
           {"id":"out","type":"income","amount":300,"date":"2025-03-12","reserve":true}])",
       50, 0, 50},
      {"a contribution that pays the planned bill is counted by the bill alone",
       R"([{"id":"inv","name":"Investir","amount":500,"dueDay":5,"recurrence":"monthly","start":"2025-01","categoryId":"c-investir"}])",
       R"([{"id":"c1","date":"2025-03-06","amount":500},{"id":"c2","date":"2025-03-20","amount":120}])", "[]", 120, 500,
       620},
      {"a withdrawal never pays a planned bill; the deposit after it does",
       R"([{"id":"res","name":"Reserva","amount":200,"dueDay":5,"recurrence":"monthly","start":"2025-01","categoryId":"c-reserva"}])",
       "[]",
       R"([{"id":"out","type":"income","amount":200,"date":"2025-03-03","reserve":true},
           {"id":"in","type":"expense","amount":200,"date":"2025-03-04","reserve":true}])",
       0, 200, 200},
      {"a reserve move paired with its contribution is one saving", "[]",
       R"([{"id":"c1","date":"2025-03-04","amount":300}])",
       R"([{"id":"in","type":"expense","amount":300,"date":"2025-03-05","reserve":true}])", 300, 0, 300},
  };
  for (const Row& r : rows) {
    use(std::string(R"({"bills":)") + r.bills + R"(,"investments":[{"id":"i","name":"CDB","contributions":)" +
            r.contributions + R"(}],"transactions":)" + r.transactions + "}",
        "2025-03-15");
    json::value s = call("monthSummary", R"({"month":"2025-03"})");
    EXPECT_DOUBLE_EQ(json::getNumber(s, "contributions"), r.contributed) << r.what;
    EXPECT_DOUBLE_EQ(json::getNumber(s, "payables"), r.payables) << r.what;
    EXPECT_DOUBLE_EQ(json::getNumber(json::getObject(s, "byGroup"), "futuro"), r.futuro) << r.what;
    EXPECT_DOUBLE_EQ(call("monthContributions", R"({"month":"2025-03"})").as_double(), r.contributed) << r.what;
  }
}

TEST_F(MonthFigures, OnlyOpenPaymentsFromAConnectedBankAwaitTheBank) {
  // "old" still names a connection that was removed from the settings.
  use(R"({"institutions":[{"id":"acc","name":"Banco","kind":"bank","itemId":"item1"},
                          {"id":"card","name":"Cartão","kind":"card","itemId":"item1","externalId":"e1"},
                          {"id":"plain","name":"Carteira","kind":"bank"},
                          {"id":"old","name":"Antigo","kind":"bank","itemId":"item9"}],
          "settings":{"openFinance":{"items":[{"id":"item1","name":"Banco"}]}}})",
      "2025-03-15");
  struct Row {
    const char* payable;  // fields beyond the key
    bool watched, awaiting;
  } rows[] = {
      {R"("source":"bill","institutionId":"acc","dueDate":"2025-03-20")", true, true},
      {R"("source":"bill","institutionId":"acc","dueDate":"2025-03-15")", true, true},   // due today
      {R"("source":"bill","institutionId":"acc","dueDate":"2025-03-10")", true, false},  // late: the user may mark it
      {R"("source":"card","institutionId":"card","dueDate":"2025-03-20")", true, true},
      {R"("source":"installment","institutionId":"acc","dueDate":"2025-03-20")", false, false},
      {R"("source":"bill","institutionId":"acc","dueDate":"2025-03-20","paid":true)", false, false},
      {R"("source":"bill","institutionId":"acc","dueDate":"2025-03-20","reminder":true)", false, false},
      {R"("source":"bill","institutionId":"acc","dueDate":"2025-03-31","noDue":true)", false, false},
      {R"("source":"bill","institutionId":"plain","dueDate":"2025-03-20")", false, false},
      {R"("source":"bill","institutionId":"old","dueDate":"2025-03-20")", false, false},
      {R"("source":"bill","institutionId":"nowhere","dueDate":"2025-03-20")", false, false},
  };
  for (const Row& r : rows) {
    std::string args = std::string(R"({"payable":{"key":"bill:b:2025-03",)") + r.payable + "}}";
    EXPECT_EQ(call("isBankWatched", args).as_bool(), r.watched) << r.payable;
    EXPECT_EQ(call("awaitingBank", args).as_bool(), r.awaiting) << r.payable;
  }
}

// The balance typed on 10 May, 100 spent on the 11th and 50 today from the account (30 more today in
// cash, outside any account). Internet (100, due the 5th) is late, the rent (1,500) is due on the 20th,
// the salary (3,000) on the 25th and the power bill (200) on the 28th.
std::string cashMonth(int typedBalance) {
  return R"({"settings":{"spendCushion":100},
    "institutions":[{"id":"acc","name":"Conta","kind":"bank","manualBalance":)" +
         std::to_string(typedBalance) + R"(,"manualBalanceAt":"2025-05-10"}],
    "incomes":[{"id":"s","name":"Salário","gross":3000,"deductions":[],"day":25,"payRule":"fixed","start":"2025-01",
                "institutionId":"acc"}],
    "bills":[
      {"id":"net","name":"Internet","amount":100,"dueDay":5,"recurrence":"monthly","start":"2025-05","institutionId":"acc","method":"boleto"},
      {"id":"alu","name":"Aluguel","amount":1500,"dueDay":20,"recurrence":"monthly","start":"2025-05","institutionId":"acc","method":"boleto"},
      {"id":"luz","name":"Luz","amount":200,"dueDay":28,"recurrence":"monthly","start":"2025-05","institutionId":"acc","method":"boleto"}],
    "transactions":[
      {"id":"t0","type":"expense","amount":100,"date":"2025-05-11","description":"Mercado","institutionId":"acc"},
      {"id":"t1","type":"expense","amount":50,"date":"2025-05-12","description":"Farmácia","institutionId":"acc"},
      {"id":"t2","type":"expense","amount":30,"date":"2025-05-12","description":"Padaria"}]})";
}

TEST_F(MonthFigures, AllowanceFollowsTheCashWhenTheAccountsRunLow) {
  // The month's accounts: 3,000 − 1,800 − 180 = 1,020, and 1,100 before today's 80. The balance rolled
  // forward has already lost today's 50 from the account, so the allowance adds it back to the cash
  // figures (the 30 paid in cash never was in the account). Late Internet leaves today.
  struct Row {
    int typed;
    const char* forecast;
    const char* lowest;
    const char* shortfall;
    bool byCash;
    double result;
    const char* lowDate;  // "" for none
    bool gap;             // the accounts run dry before the month ends
    double daily, left;
  } rows[] = {
      // The rent takes the accounts 750 below zero before the salary: that gap is the result.
      {1000, R"({"cash":850,"due":1800,"overdue":100,"incoming":3000,"end":2050})",
       R"({"value":-750,"date":"2025-05-20"})",
       R"({"date":"2025-05-20","until":"2025-05-20","missing":750,"names":["Aluguel"],"arrives":"2025-05-25"})", true,
       -750, "", true, 0, -80},
      // Lowest at 250 (+50) on the 20th, below the month's 1,100: the cash decides and names the day.
      {2000, R"({"cash":1850,"due":1800,"overdue":100,"incoming":3000,"end":3050})",
       R"({"value":250,"date":"2025-05-20"})", "null", true, 300, "2025-05-20", false, 10, -70},
      // Plenty of cash: the month's own result stands.
      {5000, R"({"cash":4850,"due":1800,"overdue":100,"incoming":3000,"end":6050})",
       R"({"value":3250,"date":"2025-05-20"})", "null", false, 1100, "", false, 50, -30},
  };
  for (const Row& r : rows) {
    use(cashMonth(r.typed), "2025-05-12");
    const char* may = R"({"month":"2025-05"})";
    EXPECT_EQ(text("cashForecast", may), r.forecast) << r.typed;
    EXPECT_EQ(text("lowestPoint", may), r.lowest) << r.typed;
    EXPECT_EQ(text("shortfall", may), r.shortfall) << r.typed;
    json::value a = call("dailyAllowance", "{}");
    EXPECT_EQ(json::getNumber(a, "spentToday"), 80) << json::stringify(a);
    EXPECT_EQ(json::getNumber(a, "days"), 20) << json::stringify(a);
    EXPECT_EQ(json::isTrue(a, "byCash"), r.byCash) << json::stringify(a);
    EXPECT_EQ(json::getNumber(a, "result"), r.result) << json::stringify(a);
    EXPECT_EQ(json::getText(a, "lowDate"), r.lowDate) << json::stringify(a);
    const json::value* gap = json::field(a, "gap");
    ASSERT_NE(gap, nullptr) << json::stringify(a);
    if (r.gap) {
      EXPECT_EQ(json::stringify(*gap), r.shortfall) << json::stringify(a);
    } else {
      EXPECT_TRUE(gap->is_null()) << json::stringify(a);
    }
    EXPECT_EQ(json::getNumber(a, "daily"), r.daily) << json::stringify(a);
    EXPECT_EQ(json::getNumber(a, "left"), r.left) << json::stringify(a);
  }
}

TEST_F(MonthFigures, PurchaseVerdictsAgainstTheCushion) {
  // Every month closes at 4,000 − 3,100 = 900, with a cushion of 300 and no past spending to average.
  use(R"({"settings":{"spendCushion":300},
          "institutions":[{"id":"k","name":"Cartão Novo","kind":"card"}],
          "bills":[{"id":"r","name":"Aluguel","amount":3100,"dueDay":20,"recurrence":"monthly","start":"2025-01"}],
          "incomes":[{"id":"s","name":"Salário","gross":4000,"deductions":[],"day":5,"payRule":"fixed","start":"2025-01"}]})",
      "2025-05-12");
  const char* ok = "Todos os meses continuam no azul depois da parcela.";
  struct Row {
    const char* input;
    const char* verdict;
    const char* months;  // "" when not checked
    std::vector<std::string> reasons;
  } rows[] = {
      // Without a card the first slip falls a month after the purchase.
      {R"({"count":3,"total":300})",
       "ok",
       R"([{"ym":"2025-06","due":"2025-06-12","installment":100,"before":900,"after":800},)"
       R"({"ym":"2025-07","due":"2025-07-12","installment":100,"before":900,"after":800},)"
       R"({"ym":"2025-08","due":"2025-08-12","installment":100,"before":900,"after":800}])",
       {ok}},
      // Landing exactly on the cushion keeps it.
      {R"({"count":1,"total":600})", "ok", "", {ok}},
      {R"({"count":1,"total":700})",
       "tight",
       "",
       {"Um mês fica abaixo da folga de R$\u00a0300,00 que você quer guardar."}},
      {R"({"count":2,"total":1400})",
       "tight",
       "",
       {"2 meses ficam abaixo da folga de R$\u00a0300,00 que você quer guardar."}},
      {R"({"count":1,"total":1000})", "no", "", {"Com a parcela, um mês passa a fechar no vermelho."}},
      // A card without closing and due days: the first installment on the default 10th of next month.
      {R"({"count":2,"total":400,"cardId":"k"})",
       "ok",
       R"([{"ym":"2025-06","due":"2025-06-10","installment":200,"before":900,"after":700},)"
       R"({"ym":"2025-07","due":"2025-07-10","installment":200,"before":900,"after":700}])",
       {ok, "O cartão ainda não tem fechamento e vencimento: considerei a 1ª parcela em 10 jun."}},
  };
  for (const Row& r : rows) {
    json::value s = call("simulatePurchase", std::string(R"({"input":)") + r.input + "}");
    EXPECT_EQ(json::getText(s, "verdict"), r.verdict) << r.input << " " << json::stringify(s);
    if (*r.months) {
      EXPECT_EQ(json::stringify(s.at("months")), r.months) << r.input;
    }
    json::array reasons;
    for (const std::string& reason : r.reasons) reasons.emplace_back(reason);
    EXPECT_EQ(json::stringify(s.at("reasons")), json::stringify(reasons)) << r.input;
    bool onCard = !json::getText(json::parse(r.input), "cardId").empty();
    EXPECT_EQ(json::isTrue(s, "noCycle"), onCard) << r.input;
    if (onCard) {
      EXPECT_EQ(json::getText(s.at("purchase"), "firstDue"), "2025-06-10");
      EXPECT_EQ(json::getText(s.at("purchase"), "billing"), "due");
    }
  }
}

}  // namespace
}  // namespace lorva
