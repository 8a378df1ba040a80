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
    SCOPED_TRACE(std::string(c.birth) + " → " + c.today);
    EXPECT_EQ(views::ageOn(c.birth, c.today), c.age);
  }
}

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
  TestEngine t(json::object{}, "2025-05-28T12:00");
  auto save = [&](const char* patch) { return t.call("saveProfile", json::object{{"patch", json::parse(patch)}}); };
  auto profile = [&] {
    return t.engine->onStore([&] { return json::value(json::getObject(t.engine->store().data(), "profile")); });
  };
  save(R"({"name":"Ana","uf":"SP","city":"Campinas","birthDate":"1990-05-28"})");
  EXPECT_EQ(errorOf([&] { save(R"({"name":"   ","dependents":2})"); }), "Escreva um nome. Ele aparece no Início.");
  EXPECT_EQ(errorOf([&] { save(R"({"dependents":11})"); }), "Use de 0 a 10 dependentes.");
  EXPECT_EQ(errorOf([&] { save(R"({"uf":"XX"})"); }), "Estado desconhecido.");
  EXPECT_EQ(errorOf([&] { save(R"({"objectives":["reserva","lua"]})"); }), "Objetivo desconhecido.");
  EXPECT_EQ(json::getText(profile(), "name"), "Ana");
  EXPECT_FALSE(profile().as_object().contains("dependents")) << "a refused patch stores none of its fields";

  json::value answer = save(R"({"retirementAge":35})");
  EXPECT_EQ(json::getText(answer, "warning"), "Tem que ser maior que a sua idade, 35 anos.");
  EXPECT_EQ(json::getNumber(profile(), "retirementAge"), 35) << "stored all the same";
  save(R"({"uf":"RJ"})");
  EXPECT_FALSE(profile().as_object().contains("city")) << "another state clears the city";
  EXPECT_TRUE(json::hasText(profile(), "completedAt"));

  t.call("setPreference", json::object{{"key", "privacy"}, {"value", true}});
  t.call("setPreference", json::object{{"key", "theme"}, {"value", "dark"}});
  EXPECT_EQ(errorOf([&] {
              t.call("setPreference", json::object{{"key", "theme"}, {"value", "roxo"}});
            }),
            "Escolha uma das opções.");
  json::value view = t.call("view.settings");
  std::map<std::string, std::string> summaries;
  for (const auto& s : json::getArray(view, "sections"))
    summaries[json::getString(s, "id")] = json::getString(s, "summary");
  EXPECT_EQ(summaries["perfil"], "Ana");
  EXPECT_EQ(summaries["aparencia"], "Escuro · Marinho · Geist");
  EXPECT_EQ(summaries["seguranca"], "Sem PIN · Valores escondidos");
  EXPECT_EQ(summaries["avisos"], "Avisos desligados neste aparelho");
  EXPECT_EQ(summaries["dados"], "Backup: não feito · Open Finance · Cartões");
}

// The home's band and the phone tab slot: refused values change nothing; accepted ones reach the home's
// and the frame's view models and are this device's own (no stamp, so no upload).
TEST(SettingsView, HomeChoicesAndTabSlotReachTheirViews) {
  TestEngine t(json::object{}, "2025-05-28T12:00");
  auto doc = [&] { return t.engine->onStore([&] { return t.engine->store().data(); }); };
  json::value home = t.call("view.home", json::object{{"month", "2025-05"}});
  EXPECT_EQ(json::getObject(home, "band"), (json::object{{"style", "classico"}, {"figure", "falta"}}));
  struct Case {
    const char* key;
    json::value value;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"homeTop", "tres", nullptr},
      {"homeTop", "quatro", "Escolha uma das opções."},
      {"homeTopValue", "saldo", nullptr},
      {"homeTopValue", true, "Escolha uma das opções."},
      {"mobileNav", "/metas", nullptr},
      {"mobileNav", "/mes", "Escolha uma das opções."},  // already a fixed tab
      {"mobileNav", "/config/../dados", "Escolha uma das opções."},
  };
  std::string stamp(json::getText(doc(), "updatedAt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + json::stringify(c.value));
    json::value before = doc();
    std::string error = testing::errorOf([&] {
      t.call("setPreference", json::object{{"key", c.key}, {"value", c.value}});
    });
    if (c.error) {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(doc(), before);
    } else {
      EXPECT_EQ(error, "(sem erro)");
    }
  }
  EXPECT_EQ(json::getText(doc(), "updatedAt"), stamp) << "device-local choices are not stamped";
  home = t.call("view.home", json::object{{"month", "2025-05"}});
  EXPECT_EQ(json::getObject(home, "band"), (json::object{{"style", "tres"}, {"figure", "saldo"}}));
  json::value nav = t.call("view.nav");
  EXPECT_EQ(json::getText(json::getObject(nav, "tabSlot"), "route"), "/metas");
  json::value look = json::getObject(t.call("view.settings"), "look");
  EXPECT_EQ(json::getText(look, "tab"), "/metas");
  EXPECT_EQ(json::getText(look, "homeTop"), "tres");
}

// News topics: stored in their own order, unknown ones refused, and the last one cannot be unmarked.
// The profile photo: only a JPEG data address (its bytes start as a JPEG does) of a reduced size.
TEST(SettingsView, NewsTopicsAndPhotoAreChecked) {
  TestEngine t(json::object{}, "2025-05-28T12:00");
  auto topics = [&] { return json::getArray(json::getObject(t.call("view.settings"), "notices"), "newsTopics"); };
  EXPECT_EQ(topics(), (json::array{"economia", "politica", "mercado", "mundo"})) << "all by default";
  struct Case {
    const char* value;
    const char* error;  // nullptr: accepted
    json::array stored;
  };
  const Case cases[] = {
      {R"(["mundo","economia","mundo"])", nullptr, {"economia", "mundo"}},
      {R"([])", "Deixe pelo menos um tema marcado.", {"economia", "mundo"}},
      {R"(["economia","esportes"])", "Tema desconhecido.", {"economia", "mundo"}},
      {R"(["mercado"])", nullptr, {"mercado"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error = testing::errorOf([&] {
      t.call("setPreference", json::object{{"key", "newsTopics"}, {"value", json::parse(c.value)}});
    });
    EXPECT_EQ(error, c.error ? c.error : "(sem erro)");
    EXPECT_EQ(topics(), c.stored);
  }

  const std::string big = "data:image/jpeg;base64,/9j/" + std::string(400 * 1024, 'A');
  struct Photo {
    std::string photo;
    bool accepted;
  };
  const Photo photos[] = {
      {"data:image/jpeg;base64,/9j/4AAQSkZJRg==", true},
      {"data:image/jpeg;base64,iVBORw0KGgo=", false},  // a PNG's bytes under a JPEG label
      {"data:image/png;base64,/9j/4AAQSkZJRg==", false},
      {big, false},
      {"", true},  // removes the photo
  };
  for (const Photo& p : photos) {
    SCOPED_TRACE(p.photo.substr(0, 40));
    std::string error = testing::errorOf([&] {
      t.call("saveProfile", json::object{{"patch", json::object{{"photo", p.photo}}}});
    });
    EXPECT_EQ(error, p.accepted ? "(sem erro)" : "Não deu para abrir essa imagem. Escolha outra foto.");
  }
}

}  // namespace
}  // namespace lorva
