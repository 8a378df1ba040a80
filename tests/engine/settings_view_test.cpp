// The settings page's rules: age from the birth date, the ideal reserve, the profile's checks (a refusal
// stores nothing; a retirement age not above the age is stored with its warning), and the summaries.
#include <gtest/gtest.h>

#include "engine/api/views/view_settings.h"
#include "engine/runtime/store.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::TestEngine;

// Each case is traced against whole birthdays. Born 1990-05-28 is 35 on 2025-05-28, and born a day
// later is still 34. A leap-day birth is 24 on 2025-02-28 and 25 on 2025-03-01. A future birth, a
// birth 135 years back and the day 1990-02-30 all give no age.
TEST(SettingsView, AgeCountsWholeYearsAndRefusesTheImpossible) {
  struct Case {
    const char *birth, *today;
    std::optional<int> age;
  };
  const Case cases[] = {
      {"1990-05-28", "2025-05-28", 35},           {"1990-05-29", "2025-05-28", 34},
      {"2000-02-29", "2025-02-28", 24},           {"2000-02-29", "2025-03-01", 25},
      {"2026-01-01", "2025-05-28", std::nullopt}, {"1890-01-01", "2025-05-28", std::nullopt},
      {"1990-02-30", "2025-05-28", std::nullopt},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE puts the birth/today pair into any failure message, so the failing row of the
    // table is named.
    SCOPED_TRACE(std::string(c.birth) + " → " + c.today);
    EXPECT_EQ(views::ageOn(c.birth, c.today), c.age);
  }
}

// The fractional 2.6 and the negative -3 dependents still yield a whole month count, so
// reserveMonths must accept any double. An unknown income type gives the same 6 as clt with no
// dependents.
TEST(SettingsView, IdealReserveByIncomeTypeAndDependents) {
  struct Case {
    const char* type;
    double dependents;
    int months;
  };
  const Case cases[] = {{"clt", 0, 6},         {"servidor", 1, 4},     {"pj", 5, 15},
                        {"estudante", 2.6, 6}, {"desconhecido", 0, 6}, {"autonomo", -3, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(views::reserveMonths(c.type, c.dependents), c.months);
  }
}

TEST(SettingsView, ProfileChecksAndSummaries) {
  // The clock is fixed at 2025-05-28, so the birth date saved below makes the age exactly 35. That
  // age is what makes a retirementAge of 35 draw the warning.
  TestEngine t(json::object{}, "2025-05-28T12:00");
  // Every patch is wrapped as {"patch": …}, so each call of save is one saveProfile operation.
  auto save = [&](const char* patch) { return t.call("saveProfile", json::object{{"patch", json::parse(patch)}}); };
  auto profile = [&] {
    // The profile is read inside onStore and copied into a json::value, so it remains usable after
    // the store callback returns.
    return t.engine->onStore([&] { return json::value(json::getObject(t.engine->store().data(), "profile")); });
  };
  // A valid first profile gives the refusals below something to leave untouched.
  save(R"({"name":"Ana","uf":"SP","city":"Campinas","birthDate":"1990-05-28"})");
  // The valid dependents in this patch make the check at the end of this block meaningful: a blank
  // name refuses the whole patch, so dependents must not appear.
  EXPECT_EQ(errorOf([&] { save(R"({"name":"   ","dependents":2})"); }), "Escreva um nome. Ele aparece no Início.");
  EXPECT_EQ(errorOf([&] { save(R"({"dependents":11})"); }), "Use de 0 a 10 dependentes.");
  EXPECT_EQ(errorOf([&] { save(R"({"uf":"XX"})"); }), "Estado desconhecido.");
  EXPECT_EQ(errorOf([&] { save(R"({"objectives":["reserva","lua"]})"); }), "Objetivo desconhecido.");
  EXPECT_EQ(json::getText(profile(), "name"), "Ana");
  EXPECT_FALSE(profile().as_object().contains("dependents")) << "a refused patch stores none of its fields";

  // The age is 35 here, so 35 is not above it. The answer carries the warning, but the value is
  // still saved.
  json::value answer = save(R"({"retirementAge":35})");
  EXPECT_EQ(json::getText(answer, "warning"), "Tem que ser maior que a sua idade, 35 anos.");
  EXPECT_EQ(json::getNumber(profile(), "retirementAge"), 35) << "stored all the same";
  save(R"({"uf":"RJ"})");
  EXPECT_FALSE(profile().as_object().contains("city")) << "another state clears the city";
  EXPECT_TRUE(json::hasText(profile(), "completedAt"));

  // The privacy flag and the dark theme set here are what the "Valores escondidos" and "Escuro"
  // summary parts check.
  t.call("setPreference", json::object{{"key", "privacy"}, {"value", true}});
  t.call("setPreference", json::object{{"key", "theme"}, {"value", "dark"}});
  // A value outside the theme's options is refused with a generic message.
  EXPECT_EQ(errorOf([&] {
              t.call("setPreference", json::object{{"key", "theme"}, {"value", "roxo"}});
            }),
            "Escolha uma das opções.");
  json::value view = t.call("view.settings");
  std::map<std::string, std::string> summaries;
  // Summaries are keyed by section id, so the checks below do not depend on the order of the
  // sections.
  for (const auto& s : json::getArray(view, "sections"))
    summaries[json::getString(s, "id")] = json::getString(s, "summary");
  EXPECT_EQ(summaries["perfil"], "Ana");
  // Only the theme is set in this test. The accent and font parts come from whatever the engine
  // holds for an empty document.
  EXPECT_EQ(summaries["aparencia"], "Escuro · Marinho · Geist");
  EXPECT_EQ(summaries["seguranca"], "Sem PIN · Valores escondidos");
  EXPECT_EQ(summaries["avisos"], "Avisos desligados neste aparelho");
  // The backup, Open Finance and cards parts are read from the empty starting document, where no
  // backup has been made.
  EXPECT_EQ(summaries["dados"], "Backup: não feito · Open Finance · Cartões");
}

}  // namespace
}  // namespace lorva
