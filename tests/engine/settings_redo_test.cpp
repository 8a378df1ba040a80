// Redoing the initial setup: the current PIN is required (and throttled), the wizard's choices apply
// over the data without losing a record, banks are only added, and skipping the PIN keeps it.
#include <gtest/gtest.h>

#include "engine/runtime/store.h"
#include "engine/sync/envelope.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::TestEngine;

// Every collection holds a record, so the tests can check that redoing keeps them all. The
// profile's uf and completedAt, and the theme, are not among the wizard's choices and must
// survive.
constexpr const char* kDocument = R"({
  "profile": {"name": "Ana", "completedAt": "2025-01-02T10:00:00.000Z", "uf": "SP"},
  "institutions": [{"id": "i-nu", "name": "Nubank", "kind": "bank", "brand": "nubank", "color": "#820AD1"}],
  "bills": [{"id": "b-1", "name": "Aluguel", "amount": 1650, "dueDay": 5, "startMonth": "2025-01"}],
  "transactions": [{"id": "t-1", "date": "2025-05-03", "type": "expense", "amount": 80, "description": "Feira"}],
  "settings": {"theme": "dark", "dalvi": {"enabled": true}}
})";

// Each test starts from the loaded document with PIN "1234" saved, so a pinHash exists before any
// redo.
struct Fixture {
  TestEngine t;
  Fixture() {
    t.call("replaceData", json::object{{"document", json::parse(kDocument)}});
    t.call("savePin", json::object{{"pin", "1234"}, {"confirm", "1234"}});
  }
  json::value doc() {
    // The store is read inside onStore, which returns a copy to compare before and after a call.
    return t.engine->onStore([&] { return t.engine->store().data(); });
  }
  json::value redo(json::object args) { return t.call("redoSetup", args); }
};

TEST(RedoSetup, TheCurrentPinIsAskedAndThrottled) {
  Fixture f;
  struct Case {
    const char* current;
    const char* error;  // nullptr: accepted
  };
  // The empty answer is not counted as a failure: if it were, "12a4" would be the third failure
  // and would already trigger the wait. After the correct PIN resets the count, the third failure
  // in a row starts a 30-second wait.
  const Case cases[] = {
      {"", "Digite o PIN atual."},
      {"9999", "PIN incorreto."},
      {"12a4", "PIN incorreto."},
      {"1234", nullptr},  // a right one forgets the two failures before it
      {"0000", "PIN incorreto."},
      {"0001", "PIN incorreto."},
      {"0002", "PIN incorreto. Muitas tentativas: aguarde 30s."},
      {"1234", "Muitas tentativas. Aguarde 30s."},  // while waiting, even the right PIN is not checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    json::value answer = f.t.call("checkRedoPin", json::object{{"current", c.current}});
    if (c.error) {
      EXPECT_FALSE(json::isTrue(answer, "ok"));
      EXPECT_EQ(json::getText(answer, "error"), c.error);
    } else {
      EXPECT_TRUE(json::isTrue(answer, "ok"));
    }
  }
}

TEST(RedoSetup, AWrongPinAppliesNothing) {
  Fixture f;
  json::value before = f.doc();
  // Every choice differs from the current data, so any change at all would show in the comparison
  // below.
  json::value answer = f.redo(json::object{
      {"current", "4321"}, {"name", "Bia"}, {"banks", json::array{"itau"}}, {"dalvi", false}, {"pin", "5678"}});
  EXPECT_EQ(json::getText(answer, "error"), "PIN incorreto.");
  EXPECT_EQ(f.doc(), before);
}

TEST(RedoSetup, ChoicesApplyOverTheDataAndBanksAreOnlyAdded) {
  Fixture f;
  json::value before = f.doc();
  std::string pinHash(json::getText(json::getObject(before, "settings"), "pinHash"));
  // The name comes back trimmed. A bank whose brand already has an institution is not added again,
  // otherBank adds one generic institution, and a null pin skips the PIN step.
  json::value answer = f.redo(json::object{{"current", "1234"},
                                           {"name", "  Bia  "},
                                           {"banks", json::array{"nubank", "itau"}},
                                           {"otherBank", true},
                                           {"dalvi", false},
                                           {"pin", nullptr}});
  EXPECT_EQ(json::getText(answer, "message"), "Configuração inicial refeita. Seus dados continuam.");
  json::value after = f.doc();
  EXPECT_EQ(json::getArray(after, "bills"), json::getArray(before, "bills"));
  EXPECT_EQ(json::getArray(after, "transactions"), json::getArray(before, "transactions"));
  std::vector<std::string> brands;
  // Existing institutions keep their place, and the new ones are appended in the order they were
  // chosen.
  for (const json::value& i : json::getArray(after, "institutions")) brands.emplace_back(json::getText(i, "brand"));
  EXPECT_EQ(brands, (std::vector<std::string>{"nubank", "itau", "generic"})) << "Nubank is not added twice";
  const json::object& profile = json::getObject(after, "profile");
  EXPECT_EQ(json::getText(profile, "name"), "Bia");
  EXPECT_EQ(json::getText(profile, "uf"), "SP");
  EXPECT_EQ(json::getText(profile, "completedAt"), "2025-01-02T10:00:00.000Z");
  const json::object& settings = json::getObject(after, "settings");
  EXPECT_EQ(json::getText(settings, "pinHash"), pinHash) << "a skipped PIN step keeps the PIN";
  EXPECT_EQ(json::getText(settings, "theme"), "dark");
  EXPECT_FALSE(json::isTrue(json::getObject(settings, "dalvi"), "enabled"));

  // A second pass with a new PIN and the same banks: the new PIN opens, the old one no longer does.
  f.redo(json::object{{"current", "1234"}, {"banks", json::array{"itau"}}, {"pin", "5678"}});
  json::value again = f.doc();
  EXPECT_EQ(json::getArray(again, "institutions").size(), 3u);
  EXPECT_EQ(json::getText(json::getObject(again, "profile"), "name"), "Bia") << "an empty name keeps the name";
  EXPECT_TRUE(json::isTrue(f.t.call("checkRedoPin", json::object{{"current", "5678"}}), "ok"));
  EXPECT_FALSE(json::isTrue(f.t.call("checkRedoPin", json::object{{"current", "1234"}}), "ok"));
}

TEST(RedoSetup, BadChoicesAreRefusedBeforeThePinIsCounted) {
  Fixture f;
  json::value before = f.doc();
  // Unknown banks and PINs that are not four digits are refused with their own messages even with
  // the right current PIN, and the document stays as it was.
  EXPECT_EQ(testing::errorOf([&] {
              f.redo(json::object{{"current", "1234"}, {"banks", json::array{"banco-da-lua"}}});
            }),
            "Banco desconhecido.");
  EXPECT_EQ(testing::errorOf([&] {
              f.redo(json::object{{"current", "1234"}, {"pin", "12"}});
            }),
            "O PIN tem 4 dígitos.");
  EXPECT_EQ(f.doc(), before);
}

}  // namespace
}  // namespace lorva
