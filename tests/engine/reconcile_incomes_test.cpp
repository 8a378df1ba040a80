// Deposits of registered incomes: the salary is linked to its month and the month's real net follows
// what came in once the deposits reach 70% of the planned net; an advance below that leaves the planned
// net; a second deposit completes the month; a net typed by hand is never changed; refusals hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/reconcile/income_links.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// The income text goes inside the incomes array brackets. The transactions text must be a complete
// JSON array.
json::value household(const std::string& income, const std::string& transactions) {
  return json::parse(R"({
    "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
                     {"id": "nu", "name": "Nubank", "kind": "bank", "brand": "nubank"}],
    "incomes": [)" + income +
                     R"(], "transactions": )" + transactions + "}");
}

// A plain salary, gross 5000, paid on day 5 at itau, with no net typed by hand.
const char* kSalary =
    R"({"id": "sal", "name": "Salário", "gross": 5000, "day": 5, "start": "2026-01", "institutionId": "itau"})";
// The same salary with a net of 4900 typed for 2026-03. The cases expect this value to survive the
// pass.
const char* kTyped =
    R"({"id": "sal", "name": "Salário", "gross": 5000, "day": 5, "start": "2026-01", "institutionId": "itau",
                         "netOverrides": {"2026-03": 4900}, "netAuto": {}})";

struct Case {
  const char* name;
  const char* income;
  std::string transactions;
  // An expected link reads "inc:", the income id and the month, for example "inc:sal:2026-03".
  std::vector<std::string> receives;  // per transaction, "" for none
  std::string net;                    // netOverrides["2026-03"] after the pass ("-" for none)
  int notices;                        // incomes counted
};

TEST(ReconcileIncomes, DepositsFollowTheirIncome) {
  std::vector<Case> cases = {
      {"a salary a little below the plan, on the pay day at the same bank, sets the real net",
       kSalary,
       R"([{"id": "a", "date": "2026-03-05", "description": "Credito salario Empresa", "amount": 4980, "type": "income", "institutionId": "itau"}])",
       {"inc:sal:2026-03"},
       "4980",
       1},
      {"a deposit of 80% of the plan is the month's net until the rest arrives",
       kSalary,
       R"([{"id": "a", "date": "2026-03-05", "description": "Pagto salario", "amount": 4000, "type": "income", "institutionId": "itau"}])",
       {"inc:sal:2026-03"},
       "4000",
       1},
      {"the rest arriving later completes the month",
       kSalary,
       R"([{"id": "a", "date": "2026-03-05", "description": "Pagto salario", "amount": 4000, "type": "income", "institutionId": "itau"},
           {"id": "b", "date": "2026-03-12", "description": "Pix recebido Empresa", "amount": 1000, "type": "income", "institutionId": "itau"}])",
       {"inc:sal:2026-03", "inc:sal:2026-03"},
       "5000",
       2},
      {"an advance of 40% keeps the planned net",
       kSalary,
       R"([{"id": "a", "date": "2026-03-03", "description": "Adiantamento salarial", "amount": 2000, "type": "income", "institutionId": "itau"}])",
       {"inc:sal:2026-03"},
       "-",
       1},
      {"a net typed by hand stays",
       kTyped,
       R"([{"id": "a", "date": "2026-03-05", "description": "Credito salario Empresa", "amount": 4980, "type": "income", "institutionId": "itau"}])",
       {"inc:sal:2026-03"},
       "4900",
       1},
      {"a deposit the person unlinked is never linked again",
       kSalary,
       R"([{"id": "a", "date": "2026-03-05", "description": "Credito salario Empresa", "amount": 4980, "type": "income", "institutionId": "itau", "notReceives": true}])",
       {""},
       "-",
       0},
      {"an unrelated Pix of another value far from the pay day is left alone",
       kSalary,
       R"([{"id": "a", "date": "2026-03-20", "description": "Pix recebido Joao", "amount": 300, "type": "income", "institutionId": "nu"}])",
       {""},
       "-",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(c.income, c.transactions);
    // The reconcile date "2026-03-31" covers every deposit date used in the cases.
    ReconcileCounts counts = reconcileDocument(doc, "2026-03-31");
    const json::array& txs = json::getArray(doc, "transactions");
    // Only the first receives.size() transactions are checked. Streaming i into the message names
    // the failing index.
    for (size_t i = 0; i < c.receives.size(); ++i) EXPECT_EQ(json::getString(txs[i], "receives"), c.receives[i]) << i;
    const json::value& income = json::getArray(doc, "incomes")[0];
    // field gives a pointer that is null when 2026-03 has no override, which is shown as "-".
    const json::value* net = json::field(json::getObject(income, "netOverrides"), "2026-03");
    // The net is compared as JSON text, so 4980 must print as "4980".
    EXPECT_EQ(net ? json::stringify(*net) : "-", c.net);
    EXPECT_EQ(counts.incomes, c.notices);
    json::value again = doc;
    // A second pass over a copy must report no change, so links and nets are stable once set.
    EXPECT_FALSE(reconcileDocument(again, "2026-03-31").changed);
  }
}

// Both word checks are run on the text after foldText. "Pix recebido 130 reais" expects the 13
// inside 130 not to count as a thirteenth-salary word.
TEST(ReconcileIncomes, SalaryAndThirteenthWords) {
  struct Text {
    const char* text;
    bool salary, thirteenth;
  };
  for (const Text& t : std::vector<Text>{{"13º salário", true, true},
                                         {"Décimo terceiro", true, true},
                                         {"DEC. TERC. 2026", false, true},
                                         {"Adiant. do 13", false, true},
                                         {"Credito folha pagamento", true, false},
                                         {"Pro-labore", true, false},
                                         {"Pix recebido 130 reais", false, false}}) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(hasSalaryWords(foldText(t.text)), t.salary);
    EXPECT_EQ(hasThirteenthWords(foldText(t.text)), t.thirteenth);
  }
}

}  // namespace
}  // namespace lorva
