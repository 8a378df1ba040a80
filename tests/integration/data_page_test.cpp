// The data page's actions on a real engine (SQLite file, file secrets): import keeps this device's own
// settings and refuses oversized or overdeep files before parsing them; sealed export and import with
// undo; the example data and erasing with their typed words; the data check's repeats; the PIN form.
#include <gtest/gtest.h>

#include "engine/runtime/store.h"
#include "engine/sync/backup_limits.h"
#include "engine/sync/envelope.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::TestEngine;

// Reads the whole stored document through onStore, as every store access in these tests does.
json::value documentOf(TestEngine& t) {
  return t.engine->onStore([&] { return t.engine->store().data(); });
}

std::uint64_t revisionOf(TestEngine& t) {
  return t.engine->onStore([&] { return t.engine->store().revision(); });
}

void addBill(TestEngine& t, const char* id) {
  t.call("upsert",
         json::object{{"collection", "bills"},
                      {"record", json::object{{"id", id}, {"name", "Conta " + std::string(id)}, {"amount", 100}}}});
}

// Linear scan of the document's bills for a matching id.
bool hasBill(TestEngine& t, std::string_view id) {
  json::value doc = documentOf(t);
  for (const auto& b : json::getArray(doc, "bills"))
    if (json::getText(b, "id") == id) return true;
  return false;
}

// This device's own settings, written without a stamp as the engine writes them.
void putSettings(TestEngine& t, const json::object& patch) {
  t.call("setSettings", json::object{{"patch", patch}, {"silent", true}});
}

// replace is true, so the import is carried out instead of asking for confirmation; the password
// is added only for sealed files.
json::value importFile(TestEngine& t, const std::string& text, std::optional<std::string> password = std::nullopt) {
  json::object args{{"text", text}, {"replace", true}};
  if (password) args["password"] = *password;
  return t.call("importBackup", args);
}

// Every setting that belongs to the device, by name: a backup from elsewhere must never bring its own.
TEST(DataPageImport, KeepsEveryDeviceLocalSetting) {
  TestEngine t;
  // A value for every device-local setting, each one different from the value the imported file
  // carries.
  const json::object mine = json::parse(R"({
    "theme":"dark","privacy":true,"pinHash":"hash-daqui","pinSalt":"sal-daqui","pinLength":6,
    "notifications":true,"keepInTray":false,"launchAtLogin":true,"animations":false,
    "mobileNav":["/metas"],"biometric":true,"account":{"email":"ana@exemplo.com"},
    "lastSync":"2025-05-27T08:00:00.000Z"})")
                                .as_object();
  putSettings(t, mine);
  // The file has its own value for each of those settings, plus palette, a shared setting that
  // must come through.
  json::value file = json::parse(R"({"version":1,"updatedAt":"2025-05-20T10:00:00.000Z","bills":[],
    "settings":{"theme":"light","privacy":false,"pinHash":"de-la","pinSalt":"sal-de-la","pinLength":4,
      "notifications":false,"keepInTray":true,"launchAtLogin":false,"animations":true,"mobileNav":["/dalvi"],
      "biometric":false,"account":{"email":"bia@exemplo.com"},"lastSync":"2020-01-01T00:00:00.000Z",
      "palette":"roxo"},
    "profile":{"name":"Bia","completedAt":"2025-05-01T10:00:00.000Z"}})");
  // Indented by two spaces, as a file saved by hand might be.
  importFile(t, json::stringify(file, 2));

  json::value doc = documentOf(t);
  const json::object& kept = json::getObject(doc, "settings");
  // All 13 device-local names must keep exactly the device's value.
  for (const char* name : {"theme", "privacy", "pinHash", "pinSalt", "pinLength", "notifications", "keepInTray",
                           "launchAtLogin", "animations", "mobileNav", "biometric", "account", "lastSync"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(kept.contains(name));
    EXPECT_EQ(kept.at(name), mine.at(name));
  }
  EXPECT_EQ(json::getText(kept, "palette"), "roxo") << "the file's shared settings come along";
  EXPECT_EQ(json::getText(json::getObject(doc, "profile"), "name"), "Bia");
}

TEST(DataPageImport, OversizedOrOverdeepFilesAreRefusedBeforeParsingAndChangeNothing) {
  TestEngine t;
  addBill(t, "aluguel");
  std::uint64_t before = revisionOf(t);
  // 200 opening brackets inside the outer object give 201 levels of nesting.
  const std::string deep = R"({"bills":[],"settings":{},"x":)" + std::string(200, '[') + std::string(200, ']') + "}";
  // The same depth inside the sealed form, so depth is checked again on the decrypted text.
  std::string sealedDeep =
      json::stringify(sync::encryptText(R"({"format":"lorva-sync","v":2,"data":)" + deep + "}", "senha-do-backup"), 1);
  // kMaxBackupBytes + 1 spaces. The first 13 are replaced by a small valid object plus a space, so
  // the text is well-formed JSON and only its size refuses it.
  std::string large(sync::kMaxBackupBytes + 1, ' ');
  large.replace(0, 13, R"({"bills":[]} )");
  struct Case {
    const char* name;
    const std::string* text;
    std::optional<std::string> password;
    const char* message;
  };
  const Case cases[] = {
      {"201 levels", &deep, std::nullopt, sync::kBackupTooDeep},
      {"201 levels inside the seal", &sealedDeep, "senha-do-backup", sync::kBackupTooDeep},
      {"64 MB and one byte", &large, std::nullopt, sync::kBackupTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both with and without replace, each case gives the same refusal.
    for (bool replace : {false, true}) {
      json::object args{{"text", *c.text}, {"replace", replace}};
      if (c.password) args["password"] = *c.password;
      EXPECT_EQ(errorOf([&] { t.call("importBackup", args); }), c.message);
    }
  }
  // The revision is unchanged and the bill is still there, so a refused file changes nothing.
  EXPECT_EQ(revisionOf(t), before);
  EXPECT_TRUE(hasBill(t, "aluguel"));
}

TEST(DataPageImport, SealedExportComesBackAndUndoPutsThePreviousDocumentBack) {
  TestEngine t(json::object{}, "2025-05-28T12:00");
  addBill(t, "aluguel");
  json::value file = t.call("exportBackup", json::object{{"password", "senha-do-backup"}});
  // The file name carries the engine's current day, taken from the fixed clock.
  EXPECT_EQ(json::getText(file, "name"), "lorva-backup-2025-05-28.enc.json");
  EXPECT_EQ(errorOf([&] {
              t.call("exportBackup", json::object{{"password", "curta"}});
            }),
            "Use pelo menos 8 caracteres.");
  std::string text(json::getText(file, "text"));

  t.call("remove", json::object{{"collection", "bills"}, {"id", "aluguel"}});
  addBill(t, "luz");
  // Without a password, a sealed file only answers needsPassword.
  EXPECT_TRUE(json::isTrue(t.call("importBackup", json::object{{"text", text}}), "needsPassword"));
  EXPECT_EQ(errorOf([&] {
              t.call("importBackup", json::object{{"text", text}, {"password", "outra-senha"}});
            }),
            sync::kWrongPassword);
  // The right password without replace only asks for confirmation.
  json::value asked = t.call("importBackup", json::object{{"text", text}, {"password", "senha-do-backup"}});
  EXPECT_TRUE(json::isTrue(asked, "needsConfirm"));
  EXPECT_TRUE(hasBill(t, "luz")) << "asking changes nothing";

  json::value done = importFile(t, text, "senha-do-backup");
  EXPECT_EQ(json::getText(json::getObject(done, "toast"), "text"), "Backup importado.");
  EXPECT_EQ(json::getText(done, "message"), "Backup importado com sucesso.");
  EXPECT_TRUE(hasBill(t, "aluguel"));
  EXPECT_FALSE(hasBill(t, "luz"));
  // The undo token from the import puts back the document as it was just before it.
  t.call("undoReplace", json::object{{"token", json::getText(done, "undo")}});
  EXPECT_TRUE(hasBill(t, "luz"));
  EXPECT_FALSE(hasBill(t, "aluguel"));

  // An edit after the import: undoing would throw it away, so it is refused and nothing changes.
  done = importFile(t, text, "senha-do-backup");
  addBill(t, "agua");
  // errorOf gives "(sem erro)" when the call does not throw, so this asserts only that undo was
  // refused, whatever the message.
  EXPECT_NE(errorOf([&] {
              t.call("undoReplace", json::object{{"token", json::getText(done, "undo")}});
            }),
            "(sem erro)");
  EXPECT_TRUE(hasBill(t, "agua"));
  EXPECT_TRUE(hasBill(t, "aluguel"));
}

TEST(DataPageReplace, TypedWordsAndAutomationTurnedOff) {
  struct Case {
    const char* op;
    const char* typed;
    bool accepted;
  };
  const Case cases[] = {
      {"eraseAllData", "apagar", true}, {"eraseAllData", "  APAGAR ", true},  {"eraseAllData", "APAGA", false},
      {"eraseAllData", "", false},      {"loadExampleData", "exemplo", true}, {"loadExampleData", "APAGAR", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " «" + c.typed + "»");
    TestEngine t;
    addBill(t, "aluguel");
    // Automatic GitHub copy, its sync base and automatic Open Finance sync are all turned on, so
    // the test can check they are turned off afterwards.
    putSettings(t, json::parse(R"({"github":{"repo":"ana/dados","auto":true,"syncBase":"x"},
                                   "openFinance":{"autoSync":true}})")
                       .as_object());
    t.call("saveProfile", json::object{{"patch", json::object{{"name", "Ana"}}}});
    std::uint64_t before = revisionOf(t);
    if (!c.accepted) {
      EXPECT_NE(errorOf([&] { t.call(c.op, json::object{{"word", c.typed}}); }), "(sem erro)");
      // A wrong word leaves the revision unchanged.
      EXPECT_EQ(revisionOf(t), before);
      continue;
    }
    json::value done = t.call(c.op, json::object{{"word", c.typed}});
    json::value doc = documentOf(t);
    const json::object& settings = json::getObject(doc, "settings");
    EXPECT_FALSE(hasBill(t, "aluguel"));
    // The default true makes the check pass only if auto is present and false.
    EXPECT_FALSE(json::getBool(json::getObject(settings, "github"), "auto", true));
    EXPECT_FALSE(json::getObject(settings, "github").contains("syncBase"));
    EXPECT_FALSE(json::getBool(json::getObject(settings, "openFinance"), "autoSync", true));
    // The profile survives both erasing and loading the example data.
    EXPECT_EQ(json::getText(json::getObject(doc, "profile"), "name"), "Ana");
    // The toast stays up for 20000 ms, long enough to press undo.
    EXPECT_EQ(json::getNumber(json::getObject(done, "toast"), "ms"), 20000);
    t.call("undoReplace", json::object{{"token", json::getText(done, "undo")}});
    EXPECT_TRUE(hasBill(t, "aluguel"));
  }
}

TEST(DataCheck, RepeatedRideOnTheSameDayAndAccountIsFlagged) {
  auto repeatsOf = [](const char* secondAccount) {
    TestEngine t(json::object{}, "2025-05-28T12:00");
    // Two identical expenses on one day; only the second one's account varies. The description
    // keeps its trailing spaces.
    for (auto [id, account] : {std::pair{"t1", "nubank"}, std::pair{"t2", secondAccount}})
      t.call("upsert", json::object{{"collection", "transactions"},
                                    {"record", json::object{{"id", id},
                                                            {"type", "expense"},
                                                            {"amount", 23.9},
                                                            {"date", "2025-05-20"},
                                                            {"description", "Uber  "},
                                                            {"institutionId", account}}}});
    json::value checks = t.call("dataChecks");
    for (const auto& c : checks.as_array())
      if (json::getText(c, "key") == "repeats") return c;
    return json::value(nullptr);
  };
  json::value same = repeatsOf("nubank");
  EXPECT_EQ(json::getText(same, "status"), "warn");
  EXPECT_EQ(json::getText(same, "label"), "Confira");
  // The message is built from parts: "t" parts are plain text, "m" parts are amounts; the day is
  // written as day/month.
  EXPECT_EQ(json::stringify(json::getArray(same, "text")),
            R"([{"t":"\"Uber  \" de "},{"m":23.9},{"t":" aparece 2 vezes em 20/05"},)"
            R"({"t":". Pode ser compra repetida de verdade; confira."}])");
  // The same ride on a different account is not flagged.
  EXPECT_EQ(json::getText(repeatsOf("inter"), "status"), "ok");
}

TEST(SettingsPin, CreateChangeWithThrottlingAndRemove) {
  TestEngine t;
  auto save = [&](json::object args) { return t.call("savePin", args); };
  // A non-digit is refused before anything else, as is a confirmation that differs.
  EXPECT_EQ(errorOf([&] { save({{"pin", "12a4"}, {"confirm", "12a4"}}); }), "Use de 4 a 8 dígitos.");
  EXPECT_EQ(errorOf([&] { save({{"pin", "1234"}, {"confirm", "1243"}}); }), "Os PINs não conferem.");
  EXPECT_EQ(json::getText(save({{"pin", "1234"}, {"confirm", "1234"}}), "message"),
            "PIN ativado. Use o cadeado no topo para bloquear na hora.");

  // The third wrong current PIN in a row also starts a 30-second wait.
  const char* wrong[] = {"PIN atual incorreto.", "PIN atual incorreto.",
                         "PIN atual incorreto. Muitas tentativas: aguarde 30s."};
  for (const char* expected : wrong) {
    json::value answer = save({{"current", "9999"}, {"pin", "567890"}, {"confirm", "567890"}});
    EXPECT_FALSE(json::isTrue(answer, "ok"));
    EXPECT_EQ(json::getText(answer, "error"), expected);
  }
  // While the wait lasts, even the right current PIN is refused.
  json::value waiting = save({{"current", "1234"}, {"pin", "567890"}, {"confirm", "567890"}});
  EXPECT_EQ(json::getText(waiting, "error"), "Muitas tentativas. Aguarde 30s.");
  // Advances the fake clock by 30000 ms, the full wait, so the same request now succeeds.
  t.clock->advance(30000);
  EXPECT_EQ(json::getText(save({{"current", "1234"}, {"pin", "567890"}, {"confirm", "567890"}}), "message"),
            "PIN trocado.");
  json::value doc = documentOf(t);
  // pinLength follows the new six-digit PIN.
  EXPECT_EQ(json::getNumber(json::getObject(doc, "settings"), "pinLength"), 6);
  EXPECT_TRUE(json::isTrue(t.call("checkPin", json::object{{"pin", "567890"}}), "ok"));

  // An empty current PIN is refused with a prompt; the right one removes the stored PIN hash.
  EXPECT_EQ(json::getText(t.call("removePin", json::object{{"current", ""}}), "error"), "Digite o PIN atual.");
  EXPECT_EQ(json::getText(t.call("removePin", json::object{{"current", "567890"}}), "message"), "PIN removido.");
  doc = documentOf(t);
  EXPECT_FALSE(json::getObject(doc, "settings").contains("pinHash"));
}

}  // namespace
}  // namespace lorva
