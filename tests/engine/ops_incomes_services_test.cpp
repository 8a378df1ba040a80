// The income, category-rule and service operations as the fronts call them: records by id, the
// engine's document and today, and the 13th-salary write.
#include <gtest/gtest.h>

#include <memory>

#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "tests/support/temp_dir.h"

namespace lorva {
namespace {

// Builds its own engine over a temporary directory with the clock fixed at noon on 2025-05-28,
// then loads each record through the upsert operation.
class IncomeServiceOps : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions options;
    options.dataDir = dir_.path();
    options.clock = std::make_shared<FixedClock>(*parseLocalTime("2025-05-28T12:00"));
    engine_ = std::make_unique<Engine>(options);
    // A CLT salary of 3000, hired on 2025-06-10, paid on the 5th business day without Saturdays,
    // with a fixed INSS of 253.41.
    put("incomes", R"({"id": "sal", "name": "Salário", "employment": "clt", "hiredAt": "2025-06-10",
        "gross": 3000, "start": "2025-06", "payRule": "business", "day": 5, "countSaturday": false,
        "deductions": [{"id": "d", "name": "INSS", "mode": "fixed", "value": 253.41}]})");
    // Records that the read rows look up by id: a card-payment transaction, a Nubank card, its
    // invoice bill and a custom service.
    put("transactions", R"({"id": "t1", "type": "expense", "description": "Pgto cartao Nubank", "amount": 10,
        "date": "2025-05-02"})");
    put("institutions", R"({"id": "nu", "kind": "card", "brand": "nubank", "name": "Nubank", "externalId": "x"})");
    put("bills", R"({"id": "b1", "name": "Fatura Nubank", "categoryId": "c-fatura"})");
    put("customServices", R"({"key": "si:acme", "name": "Acme Play"})");
  }

  void put(std::string_view collection, std::string_view record) {
    json::object args{{"collection", collection}, {"record", json::parse(record)}};
    api::call(*engine_, "upsert", args);
  }
  std::string call(std::string_view op, std::string_view args) {
    return json::stringify(api::call(*engine_, op, json::parse(args)));
  }

  // Declared before engine_, so the engine is destroyed before its directory is.
  testing::TempDir dir_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(IncomeServiceOps, ReadOperations) {
  struct Row {
    const char* op;
    const char* args;
    const char* result;
  };
  // Net is 3000 - 253.41 = 2746.59. In November 2025 the 1st and 2nd fall on a weekend, so
  // counting from Monday the 3rd the 5th business day is the 7th. June's pay day is the 6th, so
  // nothing is due by the 5th. June to November gives 6 shares. May lists no income, because the
  // salary starts in June.
  const Row rows[] = {
      {"inssFor", R"({"amount": 3000})", "253.41"},
      {"payDate", R"({"income": "sal", "month": "2025-11"})", R"("2025-11-07")"},
      {"payRuleLabel", R"({"income": "sal"})", R"j("5º dia útil (sem sábado)")j"},
      {"netFor", R"({"income": "sal", "month": "2025-06"})", "2746.59"},
      {"thirteenthShares", R"({"income": "sal", "year": 2025, "upToMonth": 11})", "6"},
      {"thirteenthPayMonths", R"({"income": {"employment": "aposentado"}})", "[4,5]"},
      {"activeIncomes", R"({"month": "2025-05"})", "[]"},
      {"receivedInMonth", R"({"month": "2025-05"})", R"({"value":0,"count":0})"},
      {"incomesDueBy", R"({"month": "2025-06", "date": "2025-06-05"})", "[]"},
      {"suggestCategory", R"({"text": "Uber Eats"})", R"({"categoryId":"c-delivery","source":"rule"})"},
      {"suggestCategory", R"({"text": "Pgto cartao nubank"})", "null"},
      {"categoryForImported", R"({"description": "DROGASIL 123"})", R"("c-farmacia")"},
      {"detectService", R"({"name": "ACME PLAY MENSAL"})", R"({"key":"si:acme","name":"Acme Play"})"},
      {"detectService", R"({"name": "Netflix", "serviceKey": "none"})", "null"},
      {"serviceByKey", R"({"key": "netflix"})", R"({"key":"netflix","name":"Netflix"})"},
      {"isCatalogueService", R"({"key": "si:acme"})", "false"},
      {"serviceCategory", R"({"key": "vivo"})", R"("c-internet")"},
      {"bankOf", R"({"key": "bb"})",
       R"({"key":"bb","name":"Banco do Brasil","color":"#FAE128","text":"#1D3C8F","mark":"BB","logo":"banks/bb.svg"})"},
      {"banksMentioned", R"({"text": "ITAUCARD 123"})", R"(["itau"])"},
      {"isCardPaymentText", R"({"transaction": "t1"})", "true"},
      {"cardForBill", R"({"bill": "b1"})",
       R"({"id":"nu","kind":"card","brand":"nubank","name":"Nubank","externalId":"x"})"},
      {"descriptionWords", R"({"text": "Pão, 2x"})", R"(["pao","2x"])"},
  };
  // The custom service is found inside the uppercase bank text but is not a catalogue service,
  // serviceKey none turns detection off, and the card-payment text gets no category suggestion.
  for (const Row& row : rows)
    EXPECT_EQ(call(row.op, row.args), json::stringify(json::parse(row.result))) << row.op << " " << row.args;
}

TEST_F(IncomeServiceOps, BadArguments) {
  struct Row {
    const char* op;
    const char* args;
  };
  const Row rows[] = {
      {"thirteenthSchedule", R"({"income": "nope", "year": 2025})"},
      {"thirteenthSchedule", R"({"income": "sal", "year": 2025.5})"},
      {"thirteenthShares", R"({"income": "sal", "year": 2025, "upToMonth": 13})"},
      {"grossFor", R"({"income": "sal", "month": "2025-5"})"},
      {"inssFor", R"({"amount": "3000"})"},
      {"detectService", R"({})"},
  };
  // Each call must throw UserError: an unknown income, a year with a fraction, month 13, a month
  // without its leading zero, an amount given as text, or no name.
  for (const Row& row : rows) EXPECT_THROW(call(row.op, row.args), UserError) << row.op << " " << row.args;
}

TEST_F(IncomeServiceOps, SyncThirteenthWritesOnceWithoutStamping) {
  // updatedAt is read before the sync so the write can be checked not to change it.
  std::string stamp = call("getDocument", "{}");
  std::string updatedAt = json::getString(json::parse(stamp), "updatedAt");
  auto revision = engine_->store().revision();
  EXPECT_EQ(call("syncThirteenth", "{}"), "true");
  // The first sync writes exactly one revision.
  EXPECT_EQ(engine_->store().revision(), revision + 1);
  EXPECT_EQ(json::getString(engine_->store().data(), "updatedAt"), updatedAt);
  // Run again with nothing new, it reports false and writes nothing.
  EXPECT_EQ(call("syncThirteenth", "{}"), "false");
  EXPECT_EQ(engine_->store().revision(), revision + 1);
  // The generated parts take ids such as 13-sal-2025-1; November's first part of 750 is half of
  // 3000 × 6/12.
  EXPECT_EQ(call("grossFor", R"({"income": "13-sal-2025-1", "month": "2025-11"})"), "750");
  EXPECT_EQ(call("deductionsFor", R"({"income": "13-sal-2025-2", "month": "2025-12"})"), "134.73");
}

}  // namespace
}  // namespace lorva
