// The money, date and catalogue operations as the fronts call them: argument checks, defaults and
// what the clock supplies. The functions themselves are covered by their own tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"

namespace lorva {
namespace {

// One engine serves every test of the suite; it is created once over a temporary directory and a
// clock fixed at noon on 2025-05-28.
class MoneyDateOps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps runs in separate processes from sharing a directory.
    dir_ = std::filesystem::temp_directory_path() / ("lorva-ops-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    EngineOptions options;
    options.dataDir = dir_.string();
    options.clock = std::make_shared<FixedClock>(*parseLocalTime("2025-05-28T12:00"));
    engine_ = std::make_unique<Engine>(options);
  }
  static void TearDownTestSuite() {
    // The engine is released before its directory is removed.
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  static json::value call(std::string_view op, std::string_view args) {
    return api::call(*engine_, op, json::parse(args));
  }
  static std::string callText(std::string_view op, std::string_view args) { return json::stringify(call(op, args)); }

  // Static inline, so the suite's setup and each test reach the same engine.
  static inline std::filesystem::path dir_;
  static inline std::unique_ptr<Engine> engine_;
};

TEST_F(MoneyDateOps, ArgumentsAndDefaults) {
  struct Row {
    const char* op;
    const char* args;
    const char* result;  // as JSON text
  };
  // Today comes from the clock: 2025-05-28. A date 11 days ahead is far ahead; from 2025-06-01, 7
  // days, it is not. In May 2025 the 1st is a holiday, so the 2nd business day is Saturday the
  // 3rd, or Monday the 5th without Saturdays. Day 31 of February clamps to the 28th. 1.005 as a
  // double sits just below 1.005 yet still rounds to 1.01. c-lazer is nonessential under the
  // default categories but essential when an empty list is given.
  const Row rows[] = {
      {"todayIso", "{}", R"("2025-05-28")"},
      {"currentMonth", "{}", R"("2025-05")"},
      {"isFarAhead", R"({"date": "2025-06-08"})", "true"},
      {"isFarAhead", R"({"date": "2025-06-08", "today": "2025-06-01"})", "false"},
      {"formatMoney", R"({"x": 1234.5})", R"("R$\u00a01.234,50")"},
      {"formatMoney", R"({"x": null})", R"("R$\u00a00,00")"},
      {"formatPercent", R"({"x": 12.345})", R"("12,3%")"},
      {"formatPercent", R"({"x": 12.345, "digits": 2})", R"("12,35%")"},
      {"roundCents", R"({"x": 1.005})", "1.01"},
      {"parseMoney", R"j({"text": "(45,90)"})j", "-45.9"},
      {"dateInMonth", R"({"month": "2025-02"})", R"("2025-02-01")"},
      {"dateInMonth", R"({"month": "2025-02", "day": 31})", R"("2025-02-28")"},
      {"nthBusinessDay", R"({"month": "2025-05", "n": 2})", R"("2025-05-03")"},
      {"nthBusinessDay", R"({"month": "2025-05", "n": 2, "countSaturday": false})", R"("2025-05-05")"},
      {"inMonthRange", R"({"month": "2025-05", "start": "2025-01"})", "true"},
      {"inMonthRange", R"({"month": "2025-05", "start": "2025-01", "end": null})", "true"},
      {"billKind", R"({"bill": {"recurrence": "once", "categoryId": "c-lazer"}})", R"("nonessential")"},
      {"billKind", R"({"bill": {"recurrence": "once", "categoryId": "c-lazer"}, "categories": []})", R"("essential")"},
      {"itemKind", R"({"record": {"categoryId": "c-investir"}})", "null"},
      {"kindOfCategory", R"({"category": null})", "null"},
      {"kindOfCategory", R"({"category": {"id": "c-moradia", "group": "essenciais"}})", R"("fixed")"},
      {"methodLabel", R"({"institution": {"name": "Roxinho", "kind": "card"}})", R"("Roxinho")"},
      {"methodLabel", R"({"method": "terceiro", "personName": " Ana "})", R"("Cartão de Ana")"},
      {"methodsByUse", R"({"use": "income"})", R"(["pix","transferencia","dinheiro","carteira","outro"])"},
      {"foldText", R"({"text": "Pão"})", R"("pao")"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(callText(row.op, row.args), json::stringify(json::parse(row.result))) << row.op << " " << row.args;
}

TEST_F(MoneyDateOps, BadArgumentsNameTheirField) {
  struct Row {
    const char* op;
    const char* args;
    const char* field;
  };
  const Row rows[] = {
      {"formatMoney", R"({"x": "12"})", "x"},
      {"formatMoney", "{}", "x"},
      {"formatPercent", R"({"x": 1, "digits": 1.5})", "digits"},
      {"formatPercent", R"({"x": 1, "digits": 21})", "digits"},
      {"parseMoney", R"({"text": 12})", "text"},
      {"addMonths", R"({"month": "2025-13", "n": 1})", "month"},
      {"addMonths", R"({"month": "2025-12", "n": "1"})", "n"},
      {"addDays", R"({"date": "2025-02-29", "n": 1})", "date"},
      {"daysBetween", R"({"a": "2025-01-01", "b": "01/02/2025"})", "b"},
      {"inMonthRange", R"({"month": "2025-05", "start": "2025-01", "end": "2025"})", "end"},
      {"isFarAhead", R"({"date": "2025-06-08", "today": "amanhã"})", "today"},
      {"nationalHolidays", R"({"year": 0})", "year"},
      {"nthBusinessDay", R"({"month": "2025-05", "n": 1, "countSaturday": "sim"})", "countSaturday"},
      {"methodsByUse", R"({"use": "gift"})", "use"},
      {"billKind", R"({"bill": "b-1"})", "bill"},
      {"billKind", R"({"bill": {}, "categories": {}})", "categories"},
      {"methodLabel", R"({"institution": "i-1"})", "institution"},
      {"kindOfCategory", "{}", "category"},
  };
  // A call that returns is a failure, and the UserError must name the argument at fault, whether
  // it is missing, of the wrong type, out of range such as digits 21, or an impossible date such
  // as 2025-02-29.
  for (const Row& row : rows) {
    try {
      call(row.op, row.args);
      ADD_FAILURE() << row.op << " " << row.args << " was accepted";
    } catch (const UserError& e) {
      EXPECT_EQ(e.field, row.field) << row.op << " " << row.args << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace lorva
