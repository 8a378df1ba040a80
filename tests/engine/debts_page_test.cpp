// The debts page through its operations: the featured loan and its schedule, the warning about debts
// that only grow (monthly interest = balance × rate ÷ 100), the payoff cards to the cent, and the
// editor's save: one change with its bill, the touched-field merge, price history, catch-up months,
// switching the link off (a bill with past months is ended, not deleted), the 600-installment limit.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Fixture that starts the engine with today fixed at 2026-06-15. Every expectation below that
// speaks of past, current or future months depends on June 2026 being the current month, such as
// catch-up months, bills ended at May, and a start date in July being refused.
class DebtsPage : public testing::EngineFixture {
 protected:
  DebtsPage() : EngineFixture("2026-06-15") {}
  // Reads through the engine's "getRecord" operation rather than scanning doc(), so the test sees
  // the record as the engine hands it out. The id is pasted into the JSON text as it stands.
  json::value record(const char* collection, const std::string& id) {
    return call("getRecord", std::string("{\"collection\":\"") + collection + "\",\"id\":\"" + id + "\"}");
  }
  // Scans the stored document directly. It is used where a record is expected to be gone, without
  // going through getRecord.
  bool exists(const char* collection, const std::string& id) {
    for (const json::value& v : json::getArray(doc(), collection))
      if (json::getText(v, "id") == id) return true;
    return false;
  }
  // Returns the UserError message, or the "(accepted)" marker when the call succeeds, so an
  // accepted form shows up as a readable mismatch in EXPECT_EQ. Exceptions of any other type are
  // not caught and fail the test.
  std::string refused(const char* op, const std::string& args) {
    try {
      call(op, args);
    } catch (const UserError& e) {
      return e.what();
    }
    return "(accepted)";
  }
};

// Each row is a one-debt document paired with the page's warning, stringified so that a text
// warning keeps its quotes and no warning reads "null". The Agiota row has no minPayment, so any
// rate makes the debt grow. The Carro row pays 150 against 300 of interest (10,000 × 3 ÷ 100) and
// is still not listed, because 80 × 150 = 12,000 covers the balance.
TEST_F(DebtsPage, DebtsThatOnlyGrowUseTheRateAsAPercentage) {
  struct Row {
    const char* debt;
    const char* warning;
  };
  const Row rows[] = {
      // 10,000 at 2 % a month is 200 of interest: a payment of 150 does not cover it.
      {R"({"id":"a","name":"Rotativo","balance":10000,"monthlyRate":2,"minPayment":150})",
       "\"Atenção: a parcela mínima de Rotativo não cobre nem os juros do mês. A dívida só cresce: priorize essa.\""},
      // 250 does (read as 10,000 × 2 it would not).
      {R"({"id":"a","name":"Rotativo","balance":10000,"monthlyRate":2,"minPayment":250})", "null"},
      {R"({"id":"a","name":"Agiota","balance":1000,"monthlyRate":5})",
       "\"Atenção: Agiota tem juros e nenhum pagamento por mês. A dívida só cresce: priorize essa.\""},
      // An implied plan (the installments add up) is never listed.
      {R"({"id":"a","name":"Carro","balance":10000,"monthlyRate":3,"minPayment":150,"installmentsLeft":80})", "null"},
  };
  for (const Row& row : rows) {
    // use() replaces the whole document on each pass, so the rows never see each other's debts.
    use(std::string(R"({"debts":[)") + row.debt + "]}");
    EXPECT_EQ(json::stringify(call("view.debts").at("warning")), row.warning) << row.debt;
  }
}

// Two debts total 4,000 with 100 extra a month. The first card pays the 8 % card first, and both
// debts finish in month 12 with 1,890.69 of interest. The second card pays the 1,000 debt first,
// which finishes in month 6, and takes 13 months and 2,193.56. Paying only the minimum takes 21
// months and 3,401.66, so the note's saving is 3,401.66 − 1,890.69 = 1,510.97.
TEST_F(DebtsPage, PayoffCardsToTheCent) {
  use(R"({"debts":[{"id":"c","name":"Cartão","balance":3000,"monthlyRate":8,"minPayment":300},
                   {"id":"p","name":"Pessoal","balance":1000,"monthlyRate":2,"minPayment":100}]})");
  json::value v = call("view.debtPayoff", R"({"extra":100})");
  const json::array& cards = v.at("cards").as_array();
  EXPECT_EQ(
      json::stringify(cards[0]),
      R"({"key":"avalanche","title":"Avalanche","text":"Paga primeiro a de maior juros. Economiza mais dinheiro.",)"
      R"("payoff":"12 meses","interest":1890.69,"order":[{"text":"1. Cartão","month":"mês 12"},)"
      R"({"text":"2. Pessoal","month":"mês 12"}],"recommended":true,"chip":"Menos juros"})");
  EXPECT_EQ(json::getString(cards[1], "payoff"), "13 meses");
  EXPECT_EQ(json::stringify(cards[1].at("interest")), "2193.56");
  EXPECT_EQ(json::stringify(cards[1].at("order")),
            R"([{"text":"1. Pessoal","month":"mês 6"},{"text":"2. Cartão","month":"mês 13"}])");
  EXPECT_EQ(json::stringify(v.at("minimumNote")),
            R"([{"t":"Pagando só o mínimo: 21 meses e "},{"m":3401.66},{"t":" em juros. "},{"t":"Com "},{"m":100},)"
            R"({"t":" extra e as parcelas das dívidas quitadas indo para as outras, você economiza"},{"t":" "},)"
            R"({"m":1510.97},{"t":"."}])");
  // The chart: month 0 to the longest series; a finished feasible series stays at 0.
  const json::array& series = v.at("chart").at("series").as_array();
  // 22 labels are months 0 to 21, the length of the 21-month minimum-only series, which is the
  // longest.
  EXPECT_EQ(v.at("chart").at("labels").as_array().size(), 22u);
  // Month 0 is the combined starting balance, 3,000 + 1,000.
  EXPECT_EQ(json::stringify(series[0].at("values").as_array()[0]), "4000");
  // Index 20 is after this series has finished. It is padded with 0 rather than cut short.
  EXPECT_EQ(json::stringify(series[0].at("values").as_array()[20]), "0");

  // A debt whose payment never covers its interest: "Não quita", "Sem fim" (null), the other recommended.
  use(R"({"debts":[{"id":"c","name":"Rotativo","balance":10000,"monthlyRate":5,"minPayment":100}]})");
  // Interest is 10,000 × 5 ÷ 100 = 500 a month against a 100 payment, so the strategy never ends.
  // Its interest is null and it gets no chip.
  json::value stuck = call("view.debtPayoff", R"({"extra":0})");
  EXPECT_EQ(json::getString(stuck.at("cards").as_array()[0], "payoff"), "Não quita");
  EXPECT_TRUE(stuck.at("cards").as_array()[0].at("interest").is_null());
  EXPECT_TRUE(stuck.at("cards").as_array()[0].at("chip").is_null());
  // A negative extra is refused with a UserError, while zero is accepted, as the call just above
  // shows.
  EXPECT_EQ(refused("view.debtPayoff", R"({"extra":-5})"), "Informe um valor extra de zero ou mais.");
}

TEST_F(DebtsPage, FeaturedLoanFollowsTheCalendar) {
  // 24 installments from January on the 10th; on 15 June five dates have passed... and June's too.
  use(R"({"institutions":[{"id":"i","name":"Caixa"}],
          "debts":[{"id":"d","name":"Empréstimo Caixa","institutionId":"i","balance":9000,"monthlyRate":1.5,
                    "minPayment":500,"totalInstallments":24,"firstDue":"2026-01","dueDay":10,"contractAmount":10000},
                   {"id":"m","name":"Mãe","creditor":"Mãe","balance":300,"minPayment":0}]})",
      "2026-05-20");
  json::value f = call("view.debts").at("featured");
  const json::array& segments = f.at("segments").as_array();
  ASSERT_EQ(segments.size(), 24u);
  EXPECT_EQ(std::count(segments.begin(), segments.end(), json::value(true)), 5);
  EXPECT_EQ(json::getString(f.at("schedule").as_array()[5], "status"), "Próxima");
  EXPECT_EQ(json::getString(f.at("schedule").as_array()[5], "due"), "10 jun 2026");
  EXPECT_EQ(json::getString(f.at("schedule").as_array()[0], "status"), "Paga");
  EXPECT_EQ(json::stringify(f.at("progressLine")), R"([{"t":"5 de 24 parcelas pagas · termina em dezembro de 2027"}])");
  EXPECT_EQ(json::stringify(f.at("line")),
            R"([{"t":"Caixa"},{"t":" · "},{"t":"contratado "},{"m":10000},{"t":" · "},{"t":"24 parcelas"}])");
  EXPECT_EQ(json::getString(f, "balanceLabel"), "Falta pagar (saldo que você informou)");
  EXPECT_EQ(
      json::stringify(f.at("contract")),
      R"({"contract":10000,"totalLabel":"Total das 24 parcelas","total":12000,"interest":2000,"rate":"1,50% ao mês",)"
      R"("dueDay":"Todo dia 10","yearlyNote":"Equivale a cerca de 20% ao ano (cálculo da taxa de 1,5% ao mês)."})");
  // The total label joins the debt names with " + ". The featured loan's name appears lowercased
  // while the other keeps its capital.
  json::value page = call("view.debts");
  EXPECT_EQ(json::getString(page, "totalLabel"), "Total de dívidas (empréstimo caixa + Mãe)");
  EXPECT_EQ(json::getString(page, "othersTitle"), "Outras dívidas · quanto você deve");
}

// One saveDebt call creates both the debt and its bill, yet the store revision rises by exactly
// one. This is what lets a single undo token remove both.
TEST_F(DebtsPage, SaveIsOneChangeWithItsBillAndUndoesWhole) {
  use(R"({"debts":[]})", "2026-06-15");
  std::uint64_t before = engine_->store().revision();
  json::value saved = call("saveDebt", R"({"form":{"kind":"bank","name":"Carro","balance":8000,"monthlyRate":1.2,
      "minPayment":500,"dueDay":10,"totalInstallments":24,"firstDue":"2026-03","link":true,"catchUp":true}})");
  EXPECT_EQ(engine_->store().revision(), before + 1);
  EXPECT_EQ(json::getString(saved.at("toast"), "text"),
            "Dívida \"Carro\" cadastrada. A parcela entrou em Despesas (fixas) e aparece todo mês em Contas do mês.");
  json::value debt = record("debts", json::getString(saved, "id"));
  json::value bill = record("bills", json::getString(debt, "billId"));
  EXPECT_EQ(json::getString(bill, "name"), "Parcela: Carro");
  // 24 installments from 2026-03 run to 2028-02.
  EXPECT_EQ(json::getString(bill, "start"), "2026-03");
  EXPECT_EQ(json::getString(bill, "end"), "2028-02");
  EXPECT_EQ(json::getString(bill, "categoryId"), "c-emprestimo");
  // March to May are past and marked paid on their dates; June's date (the 10th) has passed too.
  EXPECT_EQ(json::stringify(bill.at("paid")),
            R"({"2026-03":"2026-03-10","2026-04":"2026-04-10","2026-05":"2026-05-10","2026-06":"2026-06-10"})");
  // catchUp marked March to June paid, so 24 − 4 = 20 installments are left.
  EXPECT_EQ(json::stringify(debt.at("installmentsLeft")), "20");

  call("undo", "{\"token\":\"" + json::getString(saved, "undo") + "\"}");
  EXPECT_TRUE(json::getArray(doc(), "debts").empty());
  EXPECT_TRUE(json::getArray(doc(), "bills").empty());
}

// Today is June 2026 and the link is switched off with no touched fields. A bill that already has
// history is ended and stays linked, with billOff set. A bill that has no month before the one to
// keep is deleted, its billId is removed and billOff stays false. The end month is the last paid
// month if that is June, otherwise May, and an earlier end is never moved.
TEST_F(DebtsPage, SwitchingTheLinkOffEndsOrRemovesTheBill) {
  struct Row {
    const char* bill;
    const char* end;  // the bill's end after, or "removed"
    bool billOff;
  };
  const Row rows[] = {
      // Past months, none marked paid: ended at May (June is not paid), its history kept.
      {R"({"id":"b","name":"Parcela: Carro","amount":500,"recurrence":"monthly","start":"2026-01","paid":{}})",
       "2026-05", true},
      // June marked paid: June is kept.
      {R"({"id":"b","name":"Parcela: Carro","amount":500,"recurrence":"monthly","start":"2026-01","paid":{"2026-06":"2026-06-10"}})",
       "2026-06", true},
      // Already ending before: left alone.
      {R"({"id":"b","name":"Parcela: Carro","amount":500,"recurrence":"monthly","start":"2025-01","end":"2026-02","paid":{}})",
       "2026-02", true},
      // Not started by the month to keep: nothing of it is history, so it goes.
      {R"({"id":"b","name":"Parcela: Carro","amount":500,"recurrence":"monthly","start":"2026-06","paid":{}})",
       "removed", false},
  };
  for (const Row& row : rows) {
    use(std::string(R"({"bills":[)") + row.bill +
        R"(],"debts":[{"id":"d","name":"Carro","billId":"b","balance":5000,"monthlyRate":1,"minPayment":500}]})");
    // An empty touched list keeps every stored field; only the link switch changes.
    call("saveDebt", R"({"form":{"id":"d","kind":"bank","name":"Carro","balance":5000,"monthlyRate":1,"minPayment":500,
                                 "link":false,"touched":[]}})");
    json::value debt = record("debts", "d");
    if (std::string_view(row.end) == "removed") {
      EXPECT_FALSE(exists("bills", "b")) << row.bill;
      EXPECT_FALSE(debt.as_object().contains("billId")) << row.bill;
    } else {
      EXPECT_EQ(json::getString(record("bills", "b"), "end"), row.end) << row.bill;
      EXPECT_EQ(json::getString(debt, "billId"), "b");
    }
    EXPECT_EQ(json::isTrue(debt, "billOff"), row.billOff) << row.bill;
  }
}

// Deleting the debt ends its bill at 2026-05 (June is unpaid) instead of removing it, so January's
// paid mark survives. Undo brings the debt back and removes the "end" the delete added.
TEST_F(DebtsPage, DeletingADebtStopsItsBillAndUndoRestoresBoth) {
  use(R"({"bills":[{"id":"b","name":"Parcela: Carro","amount":500,"recurrence":"monthly","start":"2026-01","paid":{"2026-01":"2026-01-10"}}],
          "debts":[{"id":"d","name":"Carro","billId":"b","balance":5000,"monthlyRate":1,"minPayment":500}]})");
  json::value removed = call("removeDebt", R"({"debt":"d"})");
  EXPECT_FALSE(exists("debts", "d"));
  EXPECT_EQ(json::getString(record("bills", "b"), "end"), "2026-05");
  call("undo", "{\"token\":\"" + json::getString(removed, "undo") + "\"}");
  EXPECT_TRUE(exists("debts", "d"));
  EXPECT_FALSE(record("bills", "b").as_object().contains("end"));
}

// The installment goes from 500 to 520 in June. Unless the old price is flagged as wrong, a
// priceHistory is written that starts with the old amount from the bill's start. That lets
// billAmountFor give 500 for March and 520 for July. With priceWasWrong the history stays empty
// and every month reads 520.
TEST_F(DebtsPage, PriceChangeFromTheInstallmentMonth) {
  const char* doc500 =
      R"({"bills":[{"id":"b","name":"Parcela: Carro","amount":500,"recurrence":"monthly","start":"2026-01",
      "dueDay":20,"paid":{}}],"debts":[{"id":"d","name":"Carro","billId":"b","balance":5000,"monthlyRate":1,"minPayment":500,"dueDay":20}]})";
  struct Row {
    bool wrong;
    const char* history;
    const char* amount;
  };
  for (Row row : {Row{false, R"([{"from":"2026-01","amount":500},{"from":"2026-06","amount":520}])", "520"},
                  Row{true, "[]", "520"}}) {
    // The document is reset on each row, because the save below changes the bill.
    use(doc500);
    // The preview describes the change without storing it. Both rows show the same label, and only
    // the note differs.
    json::value preview =
        call("debtFormPreview", std::string(R"({"form":{"id":"d","kind":"bank","name":"Carro","balance":5000,
        "monthlyRate":1,"minPayment":520,"dueDay":20,"link":true,"priceWasWrong":)") +
                                    (row.wrong ? "true" : "false") + R"(,"touched":["minPayment"]}})");
    EXPECT_EQ(json::stringify(preview.at("priceChange").at("label")),
              R"([{"t":"O valor anterior ("},{"m":500},{"t":") estava errado"}])");
    EXPECT_EQ(json::getString(preview.at("priceChange"), "note"),
              row.wrong ? "O novo valor vale para todos os meses da parcela."
                        : "O novo valor vale a partir de junho de 2026; os meses anteriores mantêm o valor antigo.");
    call("saveDebt", std::string(R"({"form":{"id":"d","kind":"bank","name":"Carro","balance":5000,"monthlyRate":1,
        "minPayment":520,"dueDay":20,"link":true,"priceWasWrong":)") +
                         (row.wrong ? "true" : "false") + R"(,"touched":["minPayment"]}})");
    json::value bill = record("bills", "b");
    EXPECT_EQ(json::stringify(json::value(json::getArray(bill, "priceHistory"))), row.history) << row.wrong;
    EXPECT_EQ(json::stringify(bill.at("amount")), row.amount);
    // Earlier months keep 500 unless the old amount was a mistake.
    EXPECT_EQ(text("billAmountFor", R"({"bill":"b","month":"2026-03"})"), row.wrong ? "520" : "500");
    EXPECT_EQ(text("billAmountFor", R"({"bill":"b","month":"2026-07"})"), "520");
  }
}

// The stored record has moved on from the values the form was opened with. Only fields listed in
// touched take the form's values; the rest keep the stored 4,000 and 15.
TEST_F(DebtsPage, UntouchedFieldsComeFromTheStoredRecord) {
  use(R"({"debts":[{"id":"d","name":"Carro","balance":4000,"monthlyRate":1,"minPayment":300,"installmentsLeft":15}]})");
  // The form was opened at 5000 / 18 left; a sync stored 4000 / 15 meanwhile; the person changed the rate only.
  call("saveDebt", R"({"form":{"id":"d","kind":"bank","name":"Carro","balance":5000,"monthlyRate":1.1,"minPayment":300,
                               "installmentsLeft":18,"link":false,"touched":["monthlyRate"]}})");
  json::value d = record("debts", "d");
  EXPECT_EQ(json::stringify(d.at("balance")), "4000");
  EXPECT_EQ(json::stringify(d.at("installmentsLeft")), "15");
  EXPECT_EQ(json::stringify(d.at("monthlyRate")), "1.1");
  // A typed balance wins.
  call("saveDebt", R"({"form":{"id":"d","kind":"bank","name":"Carro","balance":3500,"monthlyRate":1.1,"minPayment":300,
                               "installmentsLeft":12,"link":false,"touched":["balance"]}})");
  EXPECT_EQ(json::stringify(record("debts", "d").at("balance")), "3500");
}

// Each row breaks one rule: a missing creditor or blank name, a zero or missing balance, total
// installments outside 1–600, installments left outside 0–600, a due day outside 1–31, a negative
// rate, a start date after today (2026-06-15), month 13, or an unknown id.
TEST_F(DebtsPage, BadFormsAreRefusedAndChangeNothing) {
  use(R"({"debts":[{"id":"d","name":"Carro","balance":4000,"monthlyRate":1,"minPayment":300}]})");
  struct Row {
    const char* form;
    const char* message;
  };
  const Row rows[] = {
      {R"({"kind":"person","balance":100})", "Informe para quem você deve"},
      {R"({"kind":"bank","name":" ","balance":100})", "Informe o nome da dívida"},
      {R"({"kind":"person","creditor":"Mãe","balance":0})", "Informe quanto você deve hoje"},
      {R"({"kind":"bank","name":"X"})", "Informe o saldo devedor de hoje"},
      {R"({"kind":"bank","name":"X","balance":100,"totalInstallments":601})", "O total de parcelas vai de 1 a 600."},
      {R"({"kind":"bank","name":"X","balance":100,"installmentsLeft":700})", "As parcelas que faltam vão de 0 a 600."},
      {R"({"kind":"bank","name":"X","balance":100,"dueDay":32})", "O dia da parcela vai de 1 a 31."},
      {R"({"kind":"bank","name":"X","balance":100,"monthlyRate":-1})", "Os juros ao mês não podem ser negativos."},
      {R"({"kind":"bank","name":"X","balance":100,"startDate":"2026-07-01"})",
       "A data em que pegou não pode ser depois de hoje."},
      {R"({"kind":"bank","name":"X","balance":100,"firstDue":"2026-13"})", "Mês inválido."},
      {R"({"id":"nada","kind":"bank","name":"X","balance":100})", "Dívida não encontrada."},
  };
  // The document is snapshotted as text, so the final comparison proves that no refused save left
  // a partial change behind.
  std::string before = json::stringify(doc());
  for (const Row& row : rows)
    EXPECT_EQ(refused("saveDebt", std::string("{\"form\":") + row.form + "}"), row.message) << row.form;
  EXPECT_EQ(json::stringify(doc()), before);
}

// For a person debt the creditor is trimmed and the name is built as "Dívida com " + creditor.
// With a minPayment of 0, link:true creates no bill, and the toast leaves out the sentence about
// Despesas.
TEST_F(DebtsPage, PersonDebtsTakeTheCreditorsName) {
  use(R"({"debts":[]})");
  json::value saved =
      call("saveDebt", R"({"form":{"kind":"person","creditor":" Pedro ","balance":600,"minPayment":0,"link":true}})");
  json::value d = record("debts", json::getString(saved, "id"));
  EXPECT_EQ(json::getString(d, "name"), "Dívida com Pedro");
  EXPECT_EQ(json::getString(d, "creditor"), "Pedro");
  EXPECT_FALSE(d.as_object().contains("billId"));  // no payment: no bill
  EXPECT_EQ(json::getString(saved.at("toast"), "text"), "Dívida \"Dívida com Pedro\" cadastrada.");
}

}  // namespace
}  // namespace lorva
