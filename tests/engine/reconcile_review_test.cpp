// The review of payments the pass was not sure about: each answer changes the document once, is
// remembered by later passes (an accepted payment stays linked, a refused bill is never offered or
// linked again), can be undone exactly, and a pair the pass no longer offers is refused unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// An energy bill due on the 25th and a Pix of its exact amount eight days late, in the next month:
// the pass only offers it.
const char* kHousehold = R"({
  "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"}],
  "categories": [{"id": "c-energia", "name": "Energia", "group": "essenciais"}],
  "bills": [{"id": "luz", "name": "Energia Enel", "amount": 187.43, "dueDay": 25, "recurrence": "monthly",
             "start": "2026-01", "end": "2026-03", "categoryId": "c-energia", "paid": {}, "overrides": {}}],
  "transactions": [{"id": "t", "date": "2026-04-02", "description": "Pix enviado Enel Distribuicao",
                    "amount": 187.43, "type": "expense", "institutionId": "itau"}]})";

class ReconcileReviewTest : public testing::EngineFixture {
 protected:
  ReconcileReviewTest() : EngineFixture("2026-04-30") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(kHousehold);
  }
  const json::object& tx() { return json::getArray(doc(), "transactions")[0].get_object(); }
  const json::object& paid() { return json::getObject(json::getArray(doc(), "bills")[0], "paid"); }
  std::uint64_t revision() {
    return engine_->onStore([&] { return engine_->store().revision(); });
  }
};

TEST_F(ReconcileReviewTest, ListsWhatItWouldLinkAndWhy) {
  json::value view = call("reconcileSuggestions");
  EXPECT_EQ(json::getString(view, "summary"), "1 pagamento para conferir");
  ASSERT_EQ(json::getArray(view, "items").size(), 1u);
  const json::value& item = json::getArray(view, "items")[0];
  EXPECT_EQ(json::getString(item, "txId"), "t");
  EXPECT_EQ(json::getString(item, "key"), "bill:luz:2026-03");
  EXPECT_EQ(json::getString(item, "line"), "Extrato · 02 abr · Itaú");
  EXPECT_EQ(json::getNumber(item, "amount"), 187.43);
  EXPECT_EQ(json::stringify(json::getObject(item, "payable")),
            R"({"name":"Energia Enel","line":"Despesa · vence 25 mar","amount":187.43})");
  EXPECT_EQ(json::getString(item, "reason"), "mesmo valor · mesmo serviço · nome parecido");
}

struct Answer {
  const char* name;
  const char* op;
  std::string settles;     // the transaction's link after the answer and two passes
  std::string notSettles;  // its refusals
  std::string paidMark;    // the bill's paid mark for March
  std::string toast;
};

TEST_F(ReconcileReviewTest, EachAnswerHoldsAcrossLaterPassesAndUndoesExactly) {
  const std::vector<Answer> answers = {
      {"É o mesmo: linked once, the month paid by the payment's date", "acceptSuggestion", "bill:luz:2026-03", "[]",
       "2026-04-02", "Pagamento conferido: Energia Enel."},
      {"Não é: the bill is never offered nor linked again", "refuseSuggestion", "", R"(["bill:luz:2026-03"])", "",
       "\"Pix enviado Enel Distribuicao\" não é Energia Enel."},
  };
  const std::string args = R"({"txId": "t", "key": "bill:luz:2026-03"})";
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    use(kHousehold);
    json::value before = doc();
    json::value answer = call(a.op, args);
    EXPECT_EQ(json::getString(json::getObject(answer, "toast"), "text"), a.toast);
    call("reconcile");
    std::uint64_t settled = revision();
    EXPECT_FALSE(json::isTrue(call("reconcile"), "changed"));
    EXPECT_EQ(revision(), settled);
    EXPECT_EQ(json::getString(tx(), "settles"), a.settles);
    EXPECT_EQ(json::stringify(json::getArray(tx(), "notSettles")), a.notSettles);
    EXPECT_EQ(json::getString(paid(), "2026-03"), a.paidMark);
    EXPECT_EQ(json::getNumber(call("reconcileSuggestions"), "count"), 0);
    // Answering again is refused and changes nothing: the pair is no longer offered.
    EXPECT_THROW(call(a.op, args), UserError);
    EXPECT_EQ(revision(), settled);
    // Undo puts the transaction and the bill back as they were; the pair is offered again.
    call("undo", R"({"token": ")" + json::getString(answer, "undo") + "\"}");
    EXPECT_EQ(json::getArray(doc(), "transactions"), json::getArray(before, "transactions"));
    EXPECT_EQ(json::getArray(doc(), "bills"), json::getArray(before, "bills"));
    EXPECT_EQ(json::getNumber(call("reconcileSuggestions"), "count"), 1);
  }
}

TEST_F(ReconcileReviewTest, OnlyAPairThePassOffersIsAnswered) {
  for (const char* args : {R"({"txId": "t", "key": "bill:luz:2026-04"})",
                           R"({"txId": "nada", "key": "bill:luz:2026-03"})", R"({"txId": "t", "key": "inst:luz:0"})"}) {
    SCOPED_TRACE(args);
    std::uint64_t start = revision();
    EXPECT_THROW(call("acceptSuggestion", args), UserError);
    EXPECT_THROW(call("refuseSuggestion", args), UserError);
    EXPECT_EQ(revision(), start);
  }
}

// The transactions page and the editor tell what a transaction is tied to.
TEST_F(ReconcileReviewTest, RowsSayWhatTheyAreLinkedTo) {
  auto link = [&] {
    json::value view = call("view.transactions", R"({"month": "2026-04"})");
    return json::stringify(json::getArray(json::getArray(view, "groups")[0], "items")[0].at("link"));
  };
  EXPECT_EQ(link(), "null");
  EXPECT_EQ(text("transactionLink", R"({"id": "t"})"), "null");
  call("acceptSuggestion", R"({"txId": "t", "key": "bill:luz:2026-03"})");
  const char* linked = R"({"badge":"Paga","text":"ligado a Energia Enel · mar/26","key":"bill:luz:2026-03"})";
  EXPECT_EQ(link(), linked);
  EXPECT_EQ(text("transactionLink", R"({"id": "t"})"), linked);
}

}  // namespace
}  // namespace lorva
