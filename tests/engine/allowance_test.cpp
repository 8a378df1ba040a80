// The daily allowance and category limits through the engine: what is left for today and each
// remaining day, the messages for each state, scheduled expenses counted as spent, and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/api/registry.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class AllowanceOps : public testing::EngineFixture {
 protected:
  AllowanceOps() : EngineFixture("2025-05-12") {}
  json::value allowance() { return call("dailyAllowance", "{}"); }
  std::string message(const json::value& a, bool shortForm) {
    json::object args{{"allowance", a}, {"short", shortForm}};
    json::value m = api::call(*engine_, "allowanceMessage", args);
    return std::string(json::getText(m, "title")) + " | " + std::string(json::getText(m, "body"));
  }
};

// An extra income of 4,000 received this month and rent of 3,100: the month closes at 900.
std::string month900(const std::string& moreTransactions = "",
                     const std::string& settings = R"({"spendCushion":300})") {
  return R"({"settings":)" + settings + R"(,
    "bills":[{"id":"r","name":"Aluguel","amount":3100,"dueDay":20,"recurrence":"monthly","start":"2025-01",
              "categoryId":"c-moradia"}],
    "incomes":[{"id":"s","name":"Salário","gross":4000,"deductions":[],"day":5,"payRule":"fixed","start":"2025-01"}],
    "transactions":[)" +
         moreTransactions + "]}";
}

TEST_F(AllowanceOps, DailyAmountAndSpendingToday) {
  use(month900());
  json::value a = allowance();
  EXPECT_EQ(json::getNumber(a, "result"), 900) << json::stringify(a);
  EXPECT_EQ(json::getNumber(a, "free"), 600);
  EXPECT_EQ(json::getNumber(a, "days"), 20);
  EXPECT_EQ(json::getNumber(a, "daily"), 30);
  EXPECT_EQ(text("allowanceState", "{\"allowance\":" + json::stringify(a) + "}"), "\"ok\"");
  EXPECT_EQ(
      message(a, false),
      "Hoje dá para gastar R$\u00a030,00 | R$\u00a030,00 por dia até 31 mai, já contando contas e parcelas do mês.");
  EXPECT_EQ(message(a, true), "Quanto dá para gastar hoje | Toque para ver o valor do dia.");

  use(month900(
      R"({"id":"t1","type":"expense","amount":45,"date":"2025-05-12","description":"Feira","categoryId":"c-mercado"})"));
  a = allowance();
  EXPECT_EQ(json::getNumber(a, "spentToday"), 45) << json::stringify(a);
  EXPECT_EQ(json::getNumber(a, "daily"), 30);
  EXPECT_EQ(json::getNumber(a, "left"), -15);
  EXPECT_EQ(text("allowanceState", "{\"allowance\":" + json::stringify(a) + "}"), "\"over\"");
  EXPECT_EQ(message(a, false),
            "Você passou do valor de hoje | Hoje já foram R$\u00a045,00, R$\u00a015,00 acima de R$\u00a030,00. "
            "Os próximos dias ficam com menos.");
  json::value parts = call("allowanceMessage", "{\"allowance\":" + json::stringify(a) + "}");
  EXPECT_EQ(json::stringify(parts.at("bodyParts").at(1)), R"({"m":45})");
}

// A later installment of a statement purchase was decided when it was bought, not today: its line, tagged
// as card statements write it ("02/10", "(2/10)", "PARC 2 DE 10"), is not today's spending. The first
// installment and untagged lines are.
TEST_F(AllowanceOps, LaterInstallmentsAreNotTodaysSpending) {
  struct Row {
    const char* description;
    double spentToday;
  } rows[] = {
      {"MAGAZINE LUIZA 02/10", 0}, {"MAGAZINE LUIZA 2/10", 0},   {"MAGAZINE LUIZA (02/10)", 0},
      {"PARC 02 DE 10 LOJA", 0},   {"MAGAZINE LUIZA 01/10", 45}, {"MAGAZINE LUIZA", 45},
      {"MAGAZINE LUIZA 1/1", 45},
  };
  for (const Row& r : rows) {
    use(month900(std::string(R"({"id":"t","type":"expense","amount":45,"date":"2025-05-12","description":")") +
                 r.description + R"(","categoryId":"c-compras"})"));
    EXPECT_EQ(json::getNumber(allowance(), "spentToday"), r.spentToday) << r.description;
  }
}

TEST_F(AllowanceOps, TruncatesToWholeCentsAndNeedsAnIncome) {
  // Free 100.00 over 3 days is 33.33, never rounded up; 0.29 over one day stays 0.29.
  use(month900("", R"({"spendCushion":800})"), "2025-05-29");
  EXPECT_EQ(json::getNumber(allowance(), "daily"), 33.33);
  use(month900("", R"({"spendCushion":899.71})"), "2025-05-31");
  EXPECT_EQ(json::getNumber(allowance(), "daily"), 0.29);

  use(R"({"bills":[{"id":"r","name":"Aluguel","amount":800,"dueDay":20,"recurrence":"monthly","start":"2025-01"}]})");
  EXPECT_EQ(text("dailyAllowance", "{}"), "null");
}

TEST_F(AllowanceOps, ScheduledExpensesCountedOnce) {
  // One scheduled debit matches the rent (same amount, 2 days away); the other matches nothing.
  use(month900(
      R"({"id":"rent","type":"expense","amount":3100,"date":"2025-05-22","pending":true,"description":"Aluguel"},
                  {"id":"gym","type":"expense","amount":120,"date":"2025-05-19","pending":true,"description":"Academia"})"));
  EXPECT_EQ(text("unmatchedScheduled", "{}"), R"(["gym"])");
  json::value a = allowance();
  EXPECT_EQ(json::getNumber(a, "result"), 780) << json::stringify(a);
  EXPECT_EQ(json::getNumber(a, "upcoming"), 120);
}

TEST_F(AllowanceOps, RedAndBelowMessages) {
  struct Row {
    const char* settings;
    const char* state;
    const char* full;
  } rows[] = {
      {R"({"spendCushion":1000})", "below",
       "Hoje não sobra para gastos extras | O resultado previsto (R$\u00a0900,00) está abaixo da folga de "
       "R$\u00a01.000,00 que você quer guardar."},
  };
  for (const Row& row : rows) {
    use(month900("", row.settings));
    json::value a = allowance();
    EXPECT_EQ(text("allowanceState", "{\"allowance\":" + json::stringify(a) + "}"),
              std::string("\"") + row.state + "\"");
    EXPECT_EQ(message(a, false), row.full);
  }
  use(month900(R"({"id":"tv","type":"expense","amount":1000,"date":"2025-05-03","categoryId":"c-lazer"})"));
  json::value a = allowance();
  EXPECT_EQ(json::getNumber(a, "result"), -100);
  EXPECT_EQ(message(a, false),
            "Hoje não sobra para gastos extras | O mês fecha no vermelho em R$\u00a0100,00. Segure o que não estava "
            "planejado.");
  EXPECT_EQ(message(a, true), "Hoje não sobra para gastos extras | O mês fecha no vermelho. Toque para ver.");
}

TEST_F(AllowanceOps, ShortfallSentences) {
  struct Row {
    const char* shortfall;
    const char* sentence;
  } rows[] = {
      {R"({"date":"2025-05-12","until":"2025-05-12","missing":300,"names":["Aluguel"],"arrives":"2025-05-15"})",
       "Hoje faltam R$\u00a0300,00 para pagar Aluguel: o dinheiro que falta receber só entra em 15 mai."},
      {R"({"date":"2025-05-14","until":"2025-05-20","missing":50,"names":["Luz","Água"],"arrives":null})",
       "De 14 mai até 20 mai faltam R$\u00a050,00 para pagar Luz e Água."},
      {R"({"date":"2025-05-14","until":"2025-05-14","missing":50,"names":["Luz","Água","Gás"]})",
       "Em 14 mai faltam R$\u00a050,00 para pagar Luz e mais 2 contas."},
      {R"({"date":"2025-05-12","until":"2025-05-12","missing":20,"names":[]})",
       "Suas contas estão R$\u00a020,00 no negativo."},
  };
  use("{}");
  for (const Row& row : rows)
    EXPECT_EQ(
        std::string(json::getText(call("shortfallText", std::string("{\"shortfall\":") + row.shortfall + "}"), "text")),
        row.sentence);
}

TEST_F(AllowanceOps, CategoryLimits) {
  use(R"({"settings":{"categoryLimits":{"c-mercado":500,"c-lazer":10,"c-gone":50,"c-saude":0}},
          "transactions":[{"id":"a","type":"expense","amount":420,"date":"2025-05-02","categoryId":"c-mercado"},
                          {"id":"b","type":"expense","amount":8.7,"date":"2025-05-03","categoryId":"c-lazer"},
                          {"id":"c","type":"expense","amount":100,"date":"2025-05-04","categoryId":"c-mercado","transfer":"x"}]})");
  EXPECT_EQ(text("categoryLimitStatus", R"({"month":"2025-05"})"),
            R"([{"category":"c-lazer","limit":10,"spent":8.7,"ratio":0.8699999999999999,"level":"near"},)"
            R"({"category":"c-mercado","limit":500,"spent":420,"ratio":0.84,"level":"near"}])");
}

TEST_F(AllowanceOps, RoutineSpendingFromPreviousMonths) {
  // April: the rent paid without a link (claimed by the fixed bill, not routine) and 600 of groceries;
  // March: 400; February: nothing, so it does not lower the average.
  use(month900(
      R"({"id":"a1","type":"expense","amount":3100,"date":"2025-04-20","description":"Aluguel abril","categoryId":"c-moradia"},
                  {"id":"a2","type":"expense","amount":600,"date":"2025-04-09","description":"Mercado","categoryId":"c-mercado"},
                  {"id":"m1","type":"expense","amount":400,"date":"2025-03-09","description":"Mercado","categoryId":"c-mercado"},
                  {"id":"t1","type":"expense","amount":45,"date":"2025-05-12","description":"Feira","categoryId":"c-mercado"})"));
  EXPECT_EQ(text("routineSpending", R"({"month":"2025-04"})"), "600");
  EXPECT_EQ(text("routineAverage", R"({"month":"2025-05"})"), R"({"monthly":500,"months":2})");
  EXPECT_EQ(text("monthOutlook", R"({"month":"2025-05"})"), R"({"left":400,"ahead":455,"forecast":500})");
}

TEST_F(AllowanceOps, SharedCardLimits) {
  const char* cards = R"([{"id":"a","kind":"card","limit":5000,"limitGroup":"lg-a"},
                         {"id":"b","kind":"card","limit":3000,"limitGroup":"lg-a","available":1800},
                         {"id":"c","kind":"card","limit":-10},
                         {"id":"d","kind":"card","limit":2000}])";
  EXPECT_EQ(text("limitGroups", std::string("{\"cards\":") + cards + "}"),
            R"([{"key":"lg-a","cards":["a","b"],"limit":5000,"available":1800},)"
            R"({"key":"c","cards":["c"],"limit":0,"available":null},)"
            R"({"key":"d","cards":["d"],"limit":2000,"available":null}])");
  use(std::string(R"({"institutions":)") + cards + "}");
  const struct {
    const char* card;
    const char* available;
  } rows[] = {{"a", "1800"}, {"c", "null"}, {"d", "2000"}};
  for (const auto& row : rows)
    EXPECT_EQ(text("cardAvailableLimit", std::string(R"({"month":"2025-05","card":")") + row.card + "\"}"),
              row.available)
        << row.card;
}

TEST_F(AllowanceOps, CashMonthResultReservesRoutineSpending) {
  // 1,000 typed today, 45 spent since, April's rent of 300 still unpaid and May's due on the 20th: the
  // month ends at 355. 500 a month of routine spending on average, 45 of it already spent: 455 to come.
  use(R"({"institutions":[{"id":"acc","kind":"bank","manualBalance":1000,"manualBalanceAt":"2025-05-12"}],
          "bills":[{"id":"r","name":"Aluguel","amount":300,"dueDay":20,"recurrence":"monthly","start":"2025-01",
                    "institutionId":"acc","method":"boleto","categoryId":"c-moradia"}],
          "transactions":[{"id":"a2","type":"expense","amount":500,"date":"2025-04-09","description":"Mercado","categoryId":"c-mercado"},
                          {"id":"t1","type":"expense","amount":45,"date":"2025-05-12","description":"Feira","categoryId":"c-mercado","institutionId":"acc"}]})");
  EXPECT_EQ(text("cashMonthResult", R"({"month":"2025-05","withSpending":false})"), "355");
  // The low point (355 on the 20th, less 455 × 9/20) is above the end less everything still expected.
  EXPECT_EQ(text("cashMonthResult", R"({"month":"2025-05"})"), "-100");
  EXPECT_EQ(text("cashMonthResult", R"({"month":"2025-04"})"), "null");
}

TEST_F(AllowanceOps, PurchaseOverTheFreeLimitIsRefused) {
  // The settings text carries the card along into the document.
  use(month900("", R"({"spendCushion":0},
      "institutions":[{"id":"k","kind":"card","name":"Cartão","limit":2000,"closingDay":3,"dueDay":10}])"));
  json::value r = call("simulatePurchase", R"({"input":{"count":12,"total":2400,"cardId":"k","withSpending":false}})");
  EXPECT_EQ(json::getText(r, "verdict"), "no") << json::stringify(r);
  EXPECT_EQ(json::stringify(r.at("reasons").at(0)),
            "\"O limite livre do cartão é R$\u00a02.000,00: faltam R$\u00a0400,00 para a compra inteira.\"");
  EXPECT_EQ(json::getNumber(r, "installment"), 200);

  r = call("simulatePurchase", R"({"input":{"count":3,"total":300,"cardId":"k","withSpending":false}})");
  EXPECT_EQ(json::getText(r, "verdict"), "ok") << json::stringify(r);
}

TEST_F(AllowanceOps, PurchaseInAMonthAlreadyRed) {
  // May already closes 100 short; a 50 slip due in May makes it worse but is not what makes it red.
  use(month900(R"({"id":"tv","type":"expense","amount":1000,"date":"2025-05-03","categoryId":"c-lazer"})"));
  json::value r =
      call("simulatePurchase", R"({"input":{"date":"2025-04-12","count":1,"total":50,"withSpending":false}})");
  EXPECT_EQ(json::getText(r, "verdict"), "already") << json::stringify(r);
  EXPECT_EQ(json::stringify(r.at("months")),
            R"([{"ym":"2025-05","due":"2025-05-12","installment":50,"before":-100,"after":-150}])");
  EXPECT_EQ(json::stringify(r.at("reasons").at(0)),
            "\"Mesmo sem a compra, um mês já fecha no vermelho (o pior é mai/25, com R$\u00a0150,00 faltando). "
            "A compra (R$\u00a050,00 no total) aumenta o que falta, mas não é ela que deixa esse mês no vermelho.\"");
}

// A simulated purchase is never written into a copy of the document: each month's "after" must still
// be the month's balance once the purchase is really recorded — here on a card whose cycle puts the
// first installment in the next month's invoice, beside the card's own installment plan and an envelope.
TEST_F(AllowanceOps, SimulatedMonthsMatchThePurchaseRecorded) {
  use(month900(
      R"({"id":"food","type":"expense","amount":350,"date":"2025-06-03","institutionId":"k","categoryId":"c-mercado"})",
      R"({"spendCushion":0},
      "institutions":[{"id":"k","kind":"card","name":"Cartão","limit":9000,"closingDay":3,"dueDay":10}],
      "purchases":[{"id":"tv","name":"TV","institutionId":"k","total":900,"count":3,"firstDue":"2025-05-20","billing":"charge"}])"));
  call("upsert", R"({"collection":"bills","record":{"id":"m","name":"Mercado","amount":300,"noDueDay":true,
      "recurrence":"monthly","start":"2025-01","categoryId":"c-mercado","kind":"essential"}})");
  json::value r = call("simulatePurchase",
                       R"({"input":{"count":5,"total":1000.05,"cardId":"k","name":"Sofá","withSpending":false}})");
  json::array months = r.at("months").as_array();
  ASSERT_EQ(months.size(), 5u) << json::stringify(r);
  EXPECT_EQ(json::getText(months[0], "due"), "2025-06-10");

  json::object record = r.at("purchase").as_object();
  call("upsert", json::stringify(json::object{{"collection", "purchases"}, {"record", record}}));
  for (const json::value& m : months) {
    json::value summary = api::call(*engine_, "monthSummary", json::object{{"month", m.at("ym")}});
    EXPECT_DOUBLE_EQ(json::getNumber(m, "after"), json::getNumber(summary, "balance")) << json::stringify(m);
  }
}

// The allowance leaves today's spending out and counts scheduled expenses without copying the document.
// Its figures must be those of documents really edited that way: today's spending is what removing
// those lines from the document (with the unmatched scheduled debit no longer pending) adds back to
// the month, whatever the lines touch — an envelope, a card invoice with installments, an account with
// a typed balance.
TEST_F(AllowanceOps, SpendingTodayIsWhatRemovingItFromTheDocumentAddsBack) {
  const std::string document = R"({"settings":{},
    "institutions":[{"id":"acc","name":"Conta","kind":"bank","manualBalance":3000,"manualBalanceAt":"2025-05-01"},
                    {"id":"card","name":"Cartão Azul","kind":"card","closingDay":3,"dueDay":10}],
    "incomes":[{"id":"s","name":"Salário","gross":4000,"deductions":[],"day":25,"payRule":"fixed","start":"2025-01"}],
    "bills":[{"id":"r","name":"Aluguel","amount":3100,"dueDay":20,"recurrence":"monthly","start":"2025-01","categoryId":"c-moradia",
              "paid":{"2025-04":"2025-04-20"}},
             {"id":"m","name":"Mercado","amount":300,"noDueDay":true,"recurrence":"monthly","start":"2025-01",
              "categoryId":"c-mercado","kind":"essential"},
             {"id":"gym","name":"Academia","amount":100,"dueDay":25,"recurrence":"monthly","start":"2025-01",
              "paid":{"2025-04":"2025-04-25"}}],
    "purchases":[{"id":"tv","name":"TV","institutionId":"card","total":900,"count":3,"firstDue":"2025-04-10","billing":"due"}],
    "transactions":[
      {"id":"bonus","type":"income","amount":1000,"date":"2025-05-03","institutionId":"acc","description":"Bônus"},
      {"id":"old","type":"expense","amount":280,"date":"2025-05-02","institutionId":"acc","categoryId":"c-mercado","description":"Feira"},
      {"id":"bread","type":"expense","amount":50,"date":"2025-05-12","institutionId":"acc","categoryId":"c-lazer","description":"Padaria"},
      {"id":"shop","type":"expense","amount":80,"date":"2025-05-12","institutionId":"card","categoryId":"c-lazer","description":"Loja"},
      {"id":"food","type":"expense","amount":40,"date":"2025-05-12","institutionId":"acc","categoryId":"c-mercado","description":"Sacolão"},
      {"id":"move","type":"expense","amount":30,"date":"2025-05-12","institutionId":"acc","transfer":"x","description":"Para poupança"},
      {"id":"later","type":"expense","amount":100,"date":"2025-05-12","institutionId":"card","description":"LOJA X PARC 2/3"},
      {"id":"slip","type":"expense","amount":70,"date":"2025-05-20","pending":true,"institutionId":"acc","description":"Boleto"},
      {"id":"gymDebit","type":"expense","amount":100,"date":"2025-05-25","pending":true,"institutionId":"acc","description":"Academia"}]})";
  // The month's balance of the document as edited: the scheduled slip no longer pending, some lines gone.
  auto balanceOf = [&](const std::vector<std::string>& gone) {
    json::value doc = json::parse(document);
    json::array kept;
    for (json::value& tx : doc.at("transactions").as_array()) {
      std::string id(json::getText(tx, "id"));
      if (id == "slip") tx.as_object()["pending"] = false;
      if (std::find(gone.begin(), gone.end(), id) == gone.end()) kept.push_back(tx);
    }
    doc.as_object()["transactions"] = std::move(kept);
    use(json::stringify(doc));
    return json::getNumber(call("monthSummary", R"({"month":"2025-05"})"), "balance");
  };
  double with = balanceOf({});
  double base = balanceOf({"bread", "shop", "food"});
  double onAccounts = balanceOf({"bread", "food"});

  use(document);
  EXPECT_EQ(text("unmatchedScheduled", "{}"), R"(["slip"])");
  json::value a = allowance();
  ASSERT_TRUE(a.is_object());
  // 50 + 80, and the 20 by which the 40 took the envelope past its 300.
  EXPECT_DOUBLE_EQ(json::getNumber(a, "spentToday"), base - with) << json::stringify(a);
  EXPECT_DOUBLE_EQ(base - with, 150);
  EXPECT_DOUBLE_EQ(onAccounts - with, 70);

  // By cash: 3,000 typed + 1,000 − 280 − 50 − 40 − 30 = 3,600 now; the TV's 300 (due on the 10th)
  // leaves today, the rent's 3,100 and the scheduled slip's 70 on the 20th: 130 at the lowest, before
  // the salary. The slip counts as spent in the month's figures and still leaves the account in the
  // cash view. What today's spending took from the account is added back, as the month's figures
  // count it apart.
  json::value low = call("lowestPoint", R"({"month":"2025-05"})");
  EXPECT_DOUBLE_EQ(json::getNumber(low, "value"), 130) << json::stringify(low);
  EXPECT_TRUE(json::getBool(a, "byCash"));
  EXPECT_DOUBLE_EQ(json::getNumber(a, "result"), 130 + (onAccounts - with));
  EXPECT_EQ(json::getText(a, "lowDate"), "2025-05-20");
}

}  // namespace
}  // namespace lorva
