// The card and installment operations as the fronts call them: records by id or by value, the engine's
// document and today, argument errors, and a cached result following a change of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"

#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Calls the card and installment operations through the engine on a fixture dated 2025-01-20.
// Before each test, SetUp loads card k, which closes on the 25th and falls due on the 5th, a 100
// purchase in three installments, and a 40 expense on that card. Tests compare stringified results
// with expected JSON and check that bad arguments raise UserError. They also follow invoiceFigures
// through upserts and clock moves, and check the bank invoices of a linked card.
class CardOps : public testing::EngineFixture {
 protected:
  CardOps() : EngineFixture("2025-01-20") {}
  void SetUp() override {
    // The base SetUp runs first, and then this document is loaded for every test.
    EngineFixture::SetUp();
    use(R"({"institutions":[
      {"id":"k","kind":"card","name":"Laranja · cartão","closingDay":25,"dueDay":5}],
      "purchases":[{"id":"p","institutionId":"k","total":100,"count":3,"firstDue":"2025-01-26","billing":"charge"}],
      "transactions":[{"id":"t","type":"expense","institutionId":"k","date":"2025-01-10","amount":40}]})");
  }
};

TEST_F(CardOps, ArgumentsAndResults) {
  struct Row {
    const char* op;
    const char* args;
    const char* result;
  };
  const Row rows[] = {
      {"cardCycle", R"({"card":"k"})", R"({"closeDay":25,"dueDay":5,"offset":1,"bills":[]})"},
      {"cardCycle", R"({"card":{"kind":"card","dueDay":5}})", R"({"closeDay":29,"dueDay":5,"offset":1,"bills":[]})"},
      {"invoiceDueForDate", R"({"card":"k","date":"2025-01-26"})", R"("2025-03-05")"},
      {"invoiceDuesInMonth", R"({"cycle":{"closeDay":25,"dueDay":5,"offset":1},"month":"2025-03"})",
       R"(["2025-03-05"])"},
      {"commonDay", R"({"days":[7,8,7,9,7,6]})", "7"},
      {"cycleMonth", R"({"date":"2025-01-30","referenceDay":2})", R"("2025-02")"},
      {"cardShortName", R"({"card":"k"})", R"("Laranja")"},
      {"cardOf", R"({"item":"p"})", R"("k")"},
      {"cardOf", R"({"item":{"institutionId":"k","method":"pix"}})", "null"},
      {"installmentValue", R"({"purchase":"p","i":2})", "33.34"},
      {"installmentDueDate", R"({"purchase":"p","i":1})", R"("2025-04-05")"},
      {"installmentChargeDate", R"({"purchase":{"firstDue":"2025-01-31","total":1,"count":3},"i":1})",
       R"("2025-02-28")"},
      {"parseInstallmentTag", R"({"description":"PARC 3 DE 10"})", R"({"current":3,"count":10})"},
      {"parseInstallmentTag", R"({"description":"LOJA 1/1"})", "null"},
      {"parseInstallmentTag", R"({"description":"LOJA 10/12","loose":false})", "null"},
      {"bankInvoiceStatus", R"({"card":"k","due":"2025-02-05"})", "null"},
      {"cardPaymentsOf", R"({"card":"k"})", "[]"},
  };
  for (const Row& row : rows) {
    std::string got = text(row.op, row.args);
    // cardOf hands back the whole card, so only its id is compared.
    if (std::string(row.op) == "cardOf" && got != "null") got = json::stringify(call(row.op, row.args).at("id"));
    EXPECT_EQ(got, json::stringify(json::parse(row.result))) << row.op << " " << row.args;
  }
  json::value progress = call("purchaseProgress", R"({"purchase":"p"})");
  // The first installment waits for the 5 March invoice.
  EXPECT_EQ(json::stringify(progress.at("nextDue")), R"("2025-03-05")");
}

TEST_F(CardOps, BadArgumentsAreRefused) {
  const char* rows[][2] = {
      {"invoiceFigures", R"({"card":"k","due":"2025-02-30"})"},
      {"invoiceFigures", R"({"card":"nenhum","due":"2025-02-05"})"},
      {"installmentValue", R"({"purchase":"p","i":3})"},
      {"installmentDueDate", R"({"purchase":{"firstDue":"ontem","count":2},"i":0})"},
      {"invoiceDueForMonth", R"({"cycle":{"closeDay":0,"dueDay":5},"month":"2025-01"})"},
      {"upcomingInvoices", R"({"card":"k","n":-1})"},
  };
  for (const auto& row : rows) EXPECT_THROW(call(row[0], row[1]), UserError) << row[0] << " " << row[1];
}

TEST_F(CardOps, FiguresFollowTheDocumentAndToday) {
  auto spend = [&] { return json::toNumber(call("invoiceFigures", R"({"card":"k","due":"2025-02-05"})").at("spend")); };
  // The invoice due 5 February closes 25 January. It holds t (the 10th), and then u (the 15th).
  EXPECT_DOUBLE_EQ(spend(), 40);
  call("upsert", R"({"collection":"transactions","record":
      {"id":"u","type":"expense","institutionId":"k","date":"2025-01-15","amount":10}})");
  EXPECT_DOUBLE_EQ(spend(), 50);
  call("upsert", R"({"collection":"transactions","record":
      {"id":"v","type":"expense","institutionId":"k","date":"2025-01-22","amount":5}})");
  // v, dated the 22nd, counts only once the clock reaches its date.
  EXPECT_DOUBLE_EQ(spend(), 50);  // dated after today
  clock_->set(*parseLocalTime("2025-01-23T12:00"));
  EXPECT_DOUBLE_EQ(spend(), 55);
  // A card given by value is computed as given, not as the document's card.
  json::value other = call("invoiceFigures", R"({"card":{"id":"k","kind":"card","closingDay":12,"dueDay":20},
      "due":"2025-01-20"})");
  EXPECT_EQ(json::stringify(other.at("close")), R"("2025-01-12")");
  // This card closes on 12 January, so only t from the 10th is in the invoice.
  EXPECT_DOUBLE_EQ(json::toNumber(other.at("spend")), 40);
  // The card passed by value did not change the document's card.
  EXPECT_DOUBLE_EQ(spend(), 55);
}

// A linked card's cycle carries its bank invoices. Whether the card comes by id (a copy read from the
// document) or by value, the answer holds the invoices whole, oldest close first; so does an invoice
// looked up in a cycle handed back.
TEST_F(CardOps, ALinkedCardsCycleKeepsItsBankInvoices) {
  const std::string bills = R"([
    {"id":"bill-2025-01","dueDate":"2025-01-10","closeDate":"2025-01-03","total":1234.56,"minimum":123.45,
     "paid":1234.56,"payments":[{"id":"pay-2025-01-08","date":"2025-01-08","amount":1234.56}]},
    {"id":"bill-2024-12","dueDate":"2024-12-10","closeDate":"2024-12-03","total":987.65,"minimum":98.76,
     "paid":987.65,"payments":[{"id":"pay-2024-12-09","date":"2024-12-09","amount":987.65}]},
    {"id":"bill-2024-11","dueDate":"2024-11-11","closeDate":"2024-11-04","total":555.55,"minimum":55.55}])";
  const std::string card = R"({"id":"l","kind":"card","name":"Roxinho · cartão","brand":"nubank",
    "externalId":"ext-1","itemId":"item-1","bills":)" +
                           bills + "}";
  use(R"({"institutions":[)" + card + "]}");
  json::array byClose = json::parse(bills).as_array();
  // The bills are listed newest first, so reversing them gives the expected oldest-close-first
  // order.
  std::reverse(byClose.begin(), byClose.end());
  for (const std::string& given : {std::string(R"("l")"), card}) {
    json::value cycle = call("cardCycle", R"({"card":)" + given + "}");
    EXPECT_EQ(json::stringify(cycle.at("bills")), json::stringify(byClose)) << given;
    // The closing and due days come out as 3 and 10, those of the two latest invoices; November's
    // closed on the 4th and fell due on the 11th.
    EXPECT_EQ(json::stringify(cycle.at("closeDay")), "3") << given;
    EXPECT_EQ(json::stringify(cycle.at("dueDay")), "10") << given;
    // The cycle returned above is passed back whole, and the December invoice, the middle one by
    // close date, is found by its due date.
    json::value bill = call("bankInvoiceFor", "{\"cycle\":" + json::stringify(cycle) + R"(,"due":"2024-12-10"})");
    EXPECT_EQ(json::stringify(bill), json::stringify(byClose[1])) << given;
  }
}

}  // namespace
}  // namespace lorva
