// The investments page through its operations: the compound simulator's figures to the cent, the clamp
// of yearly rates at or below −100 %, the portfolio's figures, and contributions with undo.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/errors.h"
#include "engine/plan/compound.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Each test starts from the three investments loaded in SetUp, on a fixed today, so figures and
// dates do not drift.
class InvestmentsPage : public testing::EngineFixture {
 protected:
  InvestmentsPage() : EngineFixture("2026-03-10") {}
  void SetUp() override {
    // The base SetUp must run before use(), which replaces the fixture's document.
    EngineFixture::SetUp();
    // Chosen so portfolio figures are easy to trace: balances 6000 + 2000 + 2000 = 10000, planned
    // 300 + 0 + 100 = 400, and only cdb has contributions (2 × 300 = 600).
    use(R"({"investments":[
      {"id":"cdb","name":"CDB","kind":"renda-fixa","balance":6000,"annualRate":14,"monthlyContribution":300,
       "contributions":[{"id":"c1","date":"2026-01-06","amount":300},{"id":"c2","date":"2026-02-06","amount":300}]},
      {"id":"etf","name":"ETF","kind":"acoes","balance":2000,"annualRate":10,"monthlyContribution":0,"contributions":[]},
      {"id":"lci","name":"LCI","kind":"renda-fixa","balance":2000,"annualRate":12,"monthlyContribution":100,
       "contributions":[]}]})");
  }
  // Compares a member as its JSON text. Numbers show exactly as serialised ("114070.87", "0"), and
  // strings keep their quotes.
  std::string field(const json::value& v, const char* key) { return json::stringify(v.at(key)); }
};

// invested is initial plus every contribution: 1000 + 500 × 120 = 61000. interest is final −
// invested: 114070.87 − 61000 = 53070.87. At rate 0, 1000 a month reaches 14000 after 14 months
// ("1 ano e 2 meses") and 12000 after exactly 12 ("1 ano"). A target not reached within 100 years
// is reported as such.
TEST_F(InvestmentsPage, SimulatorWorkedExamples) {
  struct Row {
    const char* args;
    const char* final_;
    const char* invested;
    const char* interest;
    const char* real;
    const char* target;
  };
  const Row rows[] = {
      // 1,000 and 500 a month at 12 % a year for 10 years, 4.5 % inflation.
      {R"({"initial":1000,"monthly":500,"annualRate":12,"years":10,"inflation":4.5})", "114070.87", "61000", "53070.87",
       "73453.39", "26 anos e 4 meses com esses aportes e taxa, em valor bruto, antes do IR."},
      // No interest: 14 contributions of 1,000 reach 14,000 in 1 year and 2 months; 12 in a year.
      {R"({"initial":0,"monthly":1000,"annualRate":0,"years":1,"target":14000})", "12000", "12000", "0", "12000",
       "1 ano e 2 meses com esses aportes e taxa, em valor bruto, antes do IR."},
      {R"({"initial":0,"monthly":1000,"annualRate":0,"years":1,"target":12000})", "12000", "12000", "0", "12000",
       "1 ano com esses aportes e taxa, em valor bruto, antes do IR."},
      // The contribution grows 10 % after every 12th month: 12 × 100 + 12 × 110.
      {R"({"initial":0,"monthly":100,"annualRate":0,"years":2,"growth":10,"target":1000000000})", "2520", "2520", "0",
       "2520", "Mais de 100 anos com esses parâmetros."},
      // A target below the initial amount is already reached.
      {R"({"initial":5000,"monthly":0,"annualRate":0,"years":1,"target":4000})", "5000", "5000", "0", "5000",
       "Você já chegou lá."},
  };
  for (const Row& row : rows) {
    json::value v = call("simulateCompound", row.args);
    EXPECT_EQ(field(v, "final"), row.final_) << row.args;
    EXPECT_EQ(field(v, "invested"), row.invested) << row.args;
    EXPECT_EQ(field(v, "interest"), row.interest) << row.args;
    EXPECT_EQ(field(v, "real"), row.real) << row.args;
    EXPECT_EQ(json::getString(v, "targetText"), row.target) << row.args;
  }
  json::value v =
      call("simulateCompound", R"({"initial":1000,"monthly":500,"annualRate":12,"years":10,"inflation":4.5})");
  // points counts months 0 through 120, so 10 × 12 + 1 = 121. Labels take one per year, 0 through
  // 10, giving 11.
  EXPECT_EQ(field(v, "points"), "121");
  const json::array& labels = v.at("chart").at("labels").as_array();
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels.front(), "Ano 0");
  EXPECT_EQ(labels.back(), "Ano 10");
  // 0.5 % of the real value 73453.39 is 367.27 a month. 53070.87 / 114070.87 ≈ 0.465, shown
  // rounded as 47 %.
  EXPECT_EQ(field(v, "realHint"), R"([{"t":"Renda passiva ~"},{"m":367.27},{"t":"/mês a 0,5%, em dinheiro de hoje"}])");
  EXPECT_EQ(json::getString(v, "interestHint"), "47% do valor final, antes do IR");
}

// Rates of −100 and −250 both become −99.99 and give the same finite final and a single note. The
// rate is echoed back in input with the clamped value.
TEST_F(InvestmentsPage, YearlyRatesAtOrBelowMinus100AreClampedAndSaid) {
  const char* cases[] = {R"({"initial":1000,"monthly":100,"annualRate":-100,"years":1})",
                         R"({"initial":1000,"monthly":100,"annualRate":-250,"years":1})"};
  for (const char* args : cases) {
    json::value v = call("simulateCompound", args);
    EXPECT_EQ(field(v.at("input"), "annualRate"), "-99.99") << args;
    EXPECT_EQ(field(v, "final"), "186.7") << args;  // finite: 12 months at the clamped rate
    ASSERT_EQ(v.at("notes").as_array().size(), 1u) << args;
    EXPECT_EQ(json::getString(v.at("notes").as_array()[0], "text"),
              "Uma taxa de −100% ao ano ou menos não existe: o cálculo usa −99,99% ao ano.");
  }
  // Inflation too: without the clamp the real value would divide by zero.
  json::value v = call("simulateCompound", R"({"initial":1000,"monthly":0,"annualRate":0,"years":1,"inflation":-100})");
  // The clamp also applies to inflation and inside monthlyRateOf itself, so even −1e9 gives a
  // finite monthly rate.
  EXPECT_TRUE(std::isfinite(v.at("real").to_number<double>()));
  EXPECT_TRUE(std::isfinite(monthlyRateOf(-1e9)));
  // A just-above rate is used as it is.
  EXPECT_EQ(call("simulateCompound", R"({"initial":1,"monthly":0,"annualRate":-99.9,"years":1})")
                .at("notes")
                .as_array()
                .size(),
            0u);
}

// 0 years is raised to 1 and 75 is lowered to 60; the bounds 1 and 60 pass unchanged.
// std::to_string writes a double such as "75.000000", which is still a valid JSON number.
TEST_F(InvestmentsPage, YearsAreClampedToOneToSixty) {
  struct Row {
    double years;
    int used;
  };
  for (Row row : {Row{0, 1}, Row{75, 60}, Row{1, 1}, Row{60, 60}}) {
    json::value v = call("simulateCompound",
                         R"({"initial":0,"monthly":1,"annualRate":0,"years":)" + std::to_string(row.years) + "}");
    EXPECT_EQ(v.at("input").at("years").to_number<double>(), row.used);
    EXPECT_EQ(v.at("points").to_number<int>(), row.used * 12 + 1);
  }
}

// The average rate is weighted by balance: (6000 × 14 + 2000 × 10 + 2000 × 12) / 10000 = 12.8.
// cdb's share is 6000 / 10000 = 60 %. The byKind values sum renda-fixa as 6000 + 2000 = 8000. The
// simulator defaults take the portfolio's total and planned monthly amount.
TEST_F(InvestmentsPage, PortfolioFigures) {
  json::value v = call("view.investments");
  EXPECT_EQ(field(v, "figures"), R"({"total":10000,"planned":400,"averageRate":"12,8% a.a.","contributed":600})");
  EXPECT_EQ(field(v.at("rows").as_array()[0], "share"), R"("60%")");
  EXPECT_EQ(field(v.at("rows").as_array()[0], "line"),
            R"([{"t":"Renda fixa (CDB, LCI, LCA) · 14% a.a. "},{"t":"· aporte "},{"m":300},{"t":"/mês"}])");
  // Kinds in order of first appearance, summed.
  EXPECT_EQ(field(v, "byKind"), R"j({"labels":["Renda fixa (CDB, LCI, LCA)","Ações / ETFs"],"values":[8000,2000]})j");
  EXPECT_EQ(field(v.at("defaults"), "initial"), "10000");
  EXPECT_EQ(field(v.at("defaults"), "monthly"), "400");
  // Most recent contribution first.
  EXPECT_EQ(field(v.at("rows").as_array()[0].at("contributions").as_array()[0], "id"), R"("c2")");

  // With no investments the defaults fall back to 1000 and 500, and the average rate is 0 %, not a
  // division by a zero total.
  use("{}");
  json::value empty = call("view.investments");
  EXPECT_EQ(field(empty.at("defaults"), "initial"), "1000");
  EXPECT_EQ(field(empty.at("defaults"), "monthly"), "500");
  EXPECT_EQ(field(empty.at("figures"), "averageRate"), R"("0% a.a.")");
  EXPECT_TRUE(empty.at("rows").as_array().empty());
}

TEST_F(InvestmentsPage, ContributionsAddAndRemoveWithUndo) {
  // The contribution raises etf's balance from 2000 to 2250.5. The returned undo token puts it
  // back to 2000.
  json::value added = call("addContribution", R"({"investment":"etf","amount":250.5,"date":"2026-03-09"})");
  EXPECT_EQ(json::getString(added.at("toast"), "text"), "Aporte de R$\u00a0250,50 em ETF registrado.");
  EXPECT_EQ(
      text("getRecord", R"({"collection":"investments","id":"etf"})").find("\"balance\":2250.5") != std::string::npos,
      true);
  call("undo", "{\"token\":\"" + json::getString(added, "undo") + "\"}");
  EXPECT_EQ(json::stringify(call("getRecord", R"({"collection":"investments","id":"etf"})").at("balance")), "2000");

  struct Row {
    bool lower;
    const char* balance;
    const char* toast;
  };
  // Each row starts from the state restored by the previous row's undo, so c1 exists again.
  // lowerBalance decides whether 300 leaves cdb's 6000 balance, giving 5700 or 6000.
  for (Row row : {Row{false, "6000", "Aporte de R$\u00a0300,00 excluído."},
                  Row{true, "5700", "Aporte de R$\u00a0300,00 excluído e tirado do saldo."}}) {
    json::value removed =
        call("removeContribution", std::string(R"({"investment":"cdb","contribution":"c1","lowerBalance":)") +
                                       (row.lower ? "true" : "false") + "}");
    json::value cdb = call("getRecord", R"({"collection":"investments","id":"cdb"})");
    EXPECT_EQ(json::stringify(cdb.at("balance")), row.balance);
    EXPECT_EQ(cdb.at("contributions").as_array().size(), 1u);
    EXPECT_EQ(json::getString(removed.at("toast"), "text"), row.toast);
    call("undo", "{\"token\":\"" + json::getString(removed, "undo") + "\"}");
    EXPECT_EQ(call("getRecord", R"({"collection":"investments","id":"cdb"})").at("contributions").as_array().size(),
              2u);
  }
  // The balance never goes below 0.
  use(R"({"investments":[{"id":"x","name":"X","balance":100,"contributions":[{"id":"k","date":"2026-01-01","amount":300}]}]})");
  call("removeContribution", R"({"investment":"x","contribution":"k"})");
  EXPECT_EQ(json::stringify(call("getRecord", R"({"collection":"investments","id":"x"})").at("balance")), "0");
}

// Each bad call must throw UserError with its message. A call that returns is reported with
// ADD_FAILURE. The one snapshot taken before all rows catches any partial write by any of them.
// annualRate must exceed −100, while a balance of 0 is allowed and −1 is not.
TEST_F(InvestmentsPage, BadInputChangesNothing) {
  struct Row {
    const char* op;
    const char* args;
    const char* message;
  };
  const Row rows[] = {
      {"addContribution", R"({"investment":"cdb","amount":0})", "Informe o valor do aporte"},
      {"addContribution", R"({"investment":"cdb"})", "Informe o valor do aporte"},
      {"addContribution", R"({"investment":"nada","amount":10})", "Investimento não encontrado."},
      {"saveInvestment", R"({"investment":{"name":"  "}})", "Informe o nome do investimento"},
      {"saveInvestment", R"({"investment":{"name":"X","annualRate":-100}})",
       "A rentabilidade esperada precisa ser maior que −100% ao ano."},
      {"saveInvestment", R"({"investment":{"name":"X","balance":-1}})", "Informe um saldo de zero ou mais."},
      {"saveInvestment", R"({"investment":{"name":"X","kind":"ouro"}})", "Tipo de investimento desconhecido."},
      {"saveInvestment", R"({"investment":{"name":"X","color":"red"}})", "Escolha uma cor válida."},
  };
  std::string before = json::stringify(doc());
  for (const Row& row : rows) {
    try {
      call(row.op, row.args);
      ADD_FAILURE() << row.args << " was accepted";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), row.message) << row.args;
    }
  }
  EXPECT_EQ(json::stringify(doc()), before);
}

// The name is trimmed before it is stored and shown. An omitted annualRate and color get defaults.
// Saving an existing id keeps its two contributions although the request carries none, and the
// sent balance 7000 replaces the stored one.
TEST_F(InvestmentsPage, SavingKeepsContributionsAndSaysWhatHappened) {
  json::value created =
      call("saveInvestment", R"({"investment":{"name":" Tesouro ","kind":"tesouro","balance":1000}})");
  EXPECT_EQ(json::getString(created.at("toast"), "text"), "Investimento \"Tesouro\" cadastrado.");
  json::value made =
      call("getRecord", "{\"collection\":\"investments\",\"id\":" + json::stringify(created.at("id")) + "}");
  EXPECT_EQ(json::stringify(made.at("annualRate")), "12");
  EXPECT_EQ(json::getString(made, "color"), "#7fa58a");

  json::value edited =
      call("saveInvestment", R"({"investment":{"id":"cdb","name":"CDB 2","kind":"renda-fixa","balance":7000}})");
  EXPECT_EQ(json::getString(edited.at("toast"), "text"), "Investimento atualizado.");
  json::value cdb = call("getRecord", R"({"collection":"investments","id":"cdb"})");
  EXPECT_EQ(cdb.at("contributions").as_array().size(), 2u);
  EXPECT_EQ(json::stringify(cdb.at("balance")), "7000");
}

}  // namespace
}  // namespace lorva
