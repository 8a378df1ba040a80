// Restoring a device from a backup file (plain or sealed) and from the GitHub copy of another device,
// against the fake GitHub: what is kept of this device, what is refused without changing anything, a
// device with data asked first, and a GitHub restore that fails half-way taken back.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/sync/envelope.h"
#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeGithub;
using testing::SyncDevice;

// Shared refusal texts. kBadData ends at its opening parenthesis, so it is always compared as a
// prefix of the real message.
constexpr const char* kNotABackup = "Esse arquivo não parece ser um backup do Lorva.";
constexpr const char* kRepoFormat = "Use o formato usuario/repositorio, por exemplo seu-usuario/lorva-dados.";
constexpr const char* kBadData = "Os dados têm campos inválidos ou de uma versão que este app não lê (";

// The document of the other device: one bill, a completed profile named Bia.
json::value otherDevicesDocument() {
  // A valid document with one bill and a profile that has completedAt. Restoring it answers
  // completed true with the name Bia.
  return json::parse(R"({"version":1,"updatedAt":"2025-05-20T10:00:00.000Z",
    "bills":[{"id":"aluguel","name":"Aluguel","amount":1650,"dueDay":5,"recurrence":"monthly","start":"2025-01"}],
    "settings":{"palette":"roxo","theme":"light"},
    "profile":{"name":"Bia","completedAt":"2025-05-01T10:00:00.000Z"}})");
}

// Builds a sealed backup. The document and secrets are wrapped with format "lorva-sync" and v 2,
// and encryptText encrypts the wrapper under the password before it is serialised.
std::string sealed(const json::value& data, const json::object& secrets, const std::string& password) {
  std::string payload =
      json::stringify(json::object{{"format", "lorva-sync"}, {"v", 2}, {"data", data}, {"secrets", secrets}});
  return json::stringify(sync::encryptText(payload, password), 1);
}

// Returns the settings object by value, so callers can index it with operator[] without touching
// the device.
json::object settingsOf(SyncDevice& d) {
  json::value doc = d.doc();
  return json::getObject(doc, "settings");
}

// Settings written as this device's own, without stamping.
void putSettings(SyncDevice& d, const json::object& patch) {
  // The change runs through the engine's onStore. Each patch key replaces that whole key inside
  // settings, and keys absent from the patch stay as they were.
  d.engine->onStore([&] {
    d.engine->store().change({"settings"}, true, [&](json::object& doc) {
      // A nested object such as github is replaced whole, not merged with what the device had.
      for (const auto& [key, value] : patch) doc["settings"].as_object()[key] = value;
      return true;
    });
  });
}

class Restore : public ::testing::Test {
 protected:
  // Puts the file text under "text" next to any extra arguments, such as password or replace, then
  // calls restoreBackupFile.
  json::value fromFile(SyncDevice& d, const std::string& text, json::object more = {}) {
    more["text"] = text;
    return d.call("restoreBackupFile", json::value(std::move(more)));
  }

  FakeGithub github;
  SyncDevice device{github};
};

// Both forms restore the same bill and palette. The plain file carries no secrets, so
// pluggy-client-id stays unset. The sealed file supplies it because this device has none, while
// server-token stays "meu" in both cases.
TEST_F(Restore, PlainAndSealedFiles) {
  const json::object fileSecrets{{"server-token", "deles"}, {"pluggy-client-id", "id-deles"}};
  struct Case {
    const char* name;
    std::string text;
    const char* password;
    std::optional<std::string> pluggyId;
  };
  const Case cases[] = {
      {"plain", json::stringify(otherDevicesDocument(), 2), nullptr, std::nullopt},
      {"sealed", sealed(otherDevicesDocument(), fileSecrets, "senha-do-backup"), "senha-do-backup", "id-deles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device per case keeps one case's restore from affecting the next. All cases share
    // the fixture's fake GitHub.
    SyncDevice d(github);
    d.setSecret("server-token", "meu");
    json::object args;
    if (c.password) args["password"] = c.password;
    json::value answer = fromFile(d, c.text, args);
    EXPECT_EQ(answer, json::parse(R"({"restored":true,"completed":true,"name":"Bia"})"));
    EXPECT_TRUE(d.hasBill("aluguel"));
    EXPECT_EQ(json::getString(settingsOf(d), "palette"), "roxo");
    EXPECT_EQ(d.secret("server-token"), "meu") << "a secret this device has is never overwritten";
    EXPECT_EQ(d.secret("pluggy-client-id"), c.pluggyId);
  }
}

TEST_F(Restore, SealedFileAsksForItsPassword) {
  device.addBill("minha", 10);
  json::value before = device.doc();
  std::string text = sealed(otherDevicesDocument(), {}, "senha-do-backup");
  // With no password, a sealed file answers needsPassword instead of failing, even with replace
  // set.
  EXPECT_EQ(fromFile(device, text, {{"replace", true}}), json::parse(R"({"needsPassword":true})"));
  EXPECT_EQ(errorOf([&] {
              fromFile(device, text, {{"password", "outra-senha"}, {"replace", true}});
            }),
            "Senha incorreta ou arquivo corrompido.");
  // Neither the password request nor the wrong password changes the document.
  EXPECT_EQ(device.doc(), before);
}

// This device's look, lock, tray, notifications, start at login, motion and last synchronisation stay;
// so do its other device-local settings (a backup carries the other device's account and navigation).
// Storage, server and Open Finance settings are this device's when it has them, else the file's; the
// synchronisation base never comes along.
TEST_F(Restore, SettingsThisDeviceKeeps) {
  // The file carries settings of every kind, and the device first sets its own values for the
  // local ones.
  json::value file = otherDevicesDocument();
  file.as_object()["settings"] = json::parse(R"({
    "theme":"light","privacy":false,"pinHash":"de-la","pinSalt":"sal-de-la","keepInTray":true,"notifications":false,
    "launchAtLogin":false,"animations":true,"lastSync":"2020-01-01T00:00:00.000Z","palette":"roxo",
    "mobileNav":"dalvi","account":{"email":"bia@exemplo.com"},"server":{"enabled":true},
    "openFinance":{"autoSync":true},"github":{"repo":"bia/la","auto":true,"syncBase":"z"}})");
  std::string text = json::stringify(file, 2);

  putSettings(device, json::parse(R"({
    "theme":"dark","privacy":true,"pinHash":"daqui","pinSalt":"sal-daqui","pinLength":4,"keepInTray":false,
    "notifications":true,"launchAtLogin":true,"animations":false,"lastSync":"2025-05-27T08:00:00.000Z",
    "github":{"repo":"ana/aqui","auto":true,"syncBase":"x"}})")
                          .as_object());
  fromFile(device, text);
  json::object kept = settingsOf(device);
  // Expected settings after the restore, where null means the key must be absent. mobileNav and
  // account existed only in the file and are dropped. server and openFinance come from the file
  // because this device had none. github keeps this device's repo and auto but loses syncBase.
  const json::value expected = json::parse(R"({
    "theme":"dark","privacy":true,"pinHash":"daqui","pinSalt":"sal-daqui","pinLength":4,"keepInTray":false,
    "notifications":true,"launchAtLogin":true,"animations":false,"lastSync":"2025-05-27T08:00:00.000Z",
    "palette":"roxo","mobileNav":null,"account":null,"server":{"enabled":true},"openFinance":{"autoSync":true},
    "github":{"repo":"ana/aqui","auto":true}})");
  for (const auto& [key, value] : expected.as_object()) {
    SCOPED_TRACE(std::string(key));
    if (value.is_null()) EXPECT_FALSE(kept.contains(key));
    else EXPECT_EQ(kept[key], value);
  }

  // A device with no settings of its own takes the file's github settings without syncBase. It
  // also gets no PIN.
  SyncDevice bare(github);
  fromFile(bare, text);
  EXPECT_EQ(settingsOf(bare)["github"], json::parse(R"({"repo":"bia/la","auto":true})"));
  EXPECT_FALSE(settingsOf(bare).contains("pinHash")) << "a PIN never comes from a file";
}

// Every case fails and leaves the document and secrets as before, even with replace true.
TEST_F(Restore, FilesThatAreNotBackupsChangeNothing) {
  auto withData = [](const char* extra) {
    json::value doc = otherDevicesDocument();
    json::value more = json::parse(extra);
    // withData replaces top-level keys of the valid document, so only the added field makes a case
    // bad.
    for (const auto& [key, value] : more.as_object()) doc.as_object()[key] = value;
    return json::stringify(doc);
  };
  json::value noSettings = otherDevicesDocument();
  json::removeMember(noSettings.as_object(), "settings");
  struct Case {
    std::string text;
    const char* password;
    std::string message;  // the message, or how it begins
  };
  // Cases: not JSON; an array; no bills; bills not an array; settings not an object; data wrapped
  // under state; a sealed file with no settings; a sealed payload that is not JSON; transactions
  // not an array; a transaction with a bad date.
  const Case cases[] = {
      {"não é json", nullptr, "Arquivo inválido."},
      {"[]", nullptr, kNotABackup},
      {R"({"settings":{}})", nullptr, kNotABackup},
      {R"({"bills":{},"settings":{}})", nullptr, kNotABackup},
      {R"({"bills":[],"settings":"x"})", nullptr, kNotABackup},
      {R"({"state":{"data":{"bills":[],"settings":{}}},"version":0})", nullptr, kNotABackup},
      {sealed(noSettings, {}, "senha-do-backup"), "senha-do-backup", kNotABackup},
      {json::stringify(sync::encryptText("isto não é json", "senha-do-backup")), "senha-do-backup",
       "Arquivo inválido."},
      {withData(R"({"transactions":{}})"), nullptr, kBadData},
      {withData(R"({"transactions":[{"id":"t","date":"ontem","amount":10,"type":"expense"}]})"), nullptr, kBadData},
  };
  device.addBill("minha", 10);
  device.setSecret("pluggy-client-id", "meu");
  json::value before = device.doc();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    json::object args{{"replace", true}};
    if (c.password) args["password"] = c.password;
    std::string message = errorOf([&] { fromFile(device, c.text, args); });
    // Compares only the first c.message.size() characters, so a message with a longer, varying
    // tail, as kBadData expects, still matches.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    EXPECT_EQ(device.doc(), before);
  }
  EXPECT_EQ(device.secret("pluggy-client-id"), "meu");
}

// A device holding only a debt counts as having data. It gets needsConfirm and no change, and with
// replace the restore emits exactly one changed event and the debt disappears.
TEST_F(Restore, DeviceWithDataIsAskedFirstAndReplacedInOneChange) {
  std::string text = json::stringify(otherDevicesDocument(), 2);
  // A debt alone is data of the person's own.
  device.call("upsert", json::parse(R"({"collection":"debts","record":{"id":"d","name":"Empréstimo"}})"));
  json::value before = device.doc();
  EXPECT_EQ(fromFile(device, text), json::parse(R"({"needsConfirm":true})"));
  EXPECT_EQ(device.doc(), before);

  std::atomic<int> changes = 0;
  // Counts only events named "changed" between subscribe and unsubscribe.
  int handle = device.engine->events().subscribe([&](const Event& e) { changes += e.name == "changed"; });
  EXPECT_TRUE(json::isTrue(fromFile(device, text, {{"replace", true}}), "restored"));
  device.engine->events().unsubscribe(handle);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(device.hasBill("aluguel"));
  EXPECT_TRUE(json::getArray(device.doc(), "debts").empty());
}

// Fixture in which another device has pushed its document, one bill with onboarding as Bia, to
// ana/lorva-dados. ana/vazio stays empty, and tk reaches both repositories.
class RestoreFromGithub : public Restore {
 protected:
  RestoreFromGithub() {
    github.addRepo("ana/lorva-dados");
    github.addRepo("ana/vazio");
    github.addToken("tk", {"ana/lorva-dados", "ana/vazio"});
    other.configure();
    other.addBill("aluguel", 1650);
    other.call("finishOnboarding", json::object{{"name", "Bia"}});
    // "pushed" confirms that the cloud copy exists before any test body runs.
    EXPECT_EQ(other.sync(), "pushed");
  }
  // Defaults to tk and the password the other device synced with. Keys in more override any
  // default.
  json::value restore(SyncDevice& d, const std::string& repo, json::object more = {}) {
    json::object args{{"repo", repo}, {"token", "tk"}, {"password", "senha-forte-1"}};
    for (auto& [key, value] : more) args[key] = value;
    return d.call("restoreFromGithub", json::value(std::move(args)));
  }
  // Nothing of the attempt stayed: no token, no password, no storage settings, the same document.
  void expectUntouched(SyncDevice& d, const json::value& before) {
    EXPECT_FALSE(d.secret("github-token"));
    EXPECT_FALSE(d.secret("sync-password"));
    EXPECT_EQ(d.doc(), before);
  }

  SyncDevice other{github, "2025-05-27T09:00"};
};

TEST_F(RestoreFromGithub, BringsTheCopyAndTheNextSyncIsQuiet) {
  // The repository and token padded with spaces must be trimmed before use.
  json::value answer = restore(device, " ana/lorva-dados ", {{"token", " tk "}});
  EXPECT_EQ(answer, json::parse(R"({"restored":true,"completed":true,"name":"Bia"})"));
  EXPECT_TRUE(device.hasBill("aluguel"));
  // Equal fingerprints show this device now holds the same data as the other device.
  EXPECT_EQ(device.fingerprint(), other.fingerprint());
  EXPECT_EQ(device.secret("github-token"), "tk");
  EXPECT_EQ(device.secret("sync-password"), "senha-forte-1");
  json::object storage = settingsOf(device)["github"].as_object();
  // syncBase and syncHash are removed before comparing, since the test does not fix their values.
  for (const char* synced : {"syncBase", "syncHash"}) json::removeMember(storage, synced);
  EXPECT_EQ(json::value(storage),
            json::parse(R"({"repo":"ana/lorva-dados","path":"backup.enc.json","branch":"main","auto":true})"));

  // The first sync after a restore writes nothing to the fake, counted before and after.
  int writes = github.writes();
  EXPECT_EQ(device.sync(), "up-to-date");
  EXPECT_EQ(github.writes(), writes);
}

TEST_F(RestoreFromGithub, RefusalsChangeNothing) {
  struct Case {
    const char* repo;
    const char* token;
    const char* password;
    const char* message;
  };
  // Cases: four malformed repository names, a blank token, an empty repository and a wrong
  // password. Each fails with its own message.
  const Case cases[] = {
      {"lorva-dados", "tk", "senha-forte-1", kRepoFormat},
      {"ana/", "tk", "senha-forte-1", kRepoFormat},
      {"ana/lorva/dados", "tk", "senha-forte-1", kRepoFormat},
      {"", "tk", "senha-forte-1", kRepoFormat},
      {"ana/lorva-dados", " ", "senha-forte-1", "Informe o token do GitHub."},
      {"ana/vazio", "tk", "senha-forte-1",
       "Ainda não há backup nesse repositório. Envie primeiro pelo outro aparelho (Backup e sincronização → "
       "Enviar agora)."},
      {"ana/lorva-dados", "tk", "outra-senha-9", "Senha incorreta ou arquivo corrompido."},
  };
  json::value before = device.doc();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repo);
    EXPECT_EQ(errorOf([&] { restore(device, c.repo, {{"token", c.token}, {"password", c.password}}); }), c.message);
    // After each refusal no token or password is stored and the document is unchanged.
    expectUntouched(device, before);
  }
}

TEST_F(RestoreFromGithub, DeviceWithDataIsAskedFirst) {
  device.addBill("minha", 10);
  json::value before = device.doc();
  EXPECT_EQ(restore(device, "ana/lorva-dados"), json::parse(R"({"needsConfirm":true})"));
  expectUntouched(device, before);

  // With replace, the cloud copy takes over and the local bill is gone.
  EXPECT_TRUE(json::isTrue(restore(device, "ana/lorva-dados", {{"replace", true}}), "restored"));
  EXPECT_TRUE(device.hasBill("aluguel"));
  EXPECT_FALSE(device.hasBill("minha"));
}

// The copy opens but cannot be taken in: the token and password were already stored, and go back to
// what this device had, as do its storage settings.
TEST_F(RestoreFromGithub, FailureAfterTheSecretsWereStoredPutsEverythingBack) {
  // The other device's document gets a transaction dated "ontem", which the import rejects. It is
  // sealed with the right password and placed where the restore reads.
  json::value remote = other.doc();
  remote.as_object()["transactions"].as_array().push_back(
      json::object{{"id", "t-ruim"}, {"date", "ontem"}, {"amount", 10}, {"type", "expense"}});
  github.putFile("ana/lorva-dados", "main", "backup.enc.json", sealed(remote, {}, "senha-forte-1"));

  // This device already had a token and its own github settings before the attempt.
  device.setSecret("github-token", "antigo");
  putSettings(device, json::parse(R"({"github":{"repo":"ana/outro","auto":true}})").as_object());
  json::value before = device.doc();
  std::string message = errorOf([&] { restore(device, "ana/lorva-dados"); });
  // Only the message's prefix is fixed, so rfind at position 0 checks it.
  EXPECT_EQ(message.rfind(kBadData, 0), 0u) << message;
  EXPECT_EQ(device.secret("github-token"), "antigo");
  EXPECT_FALSE(device.secret("sync-password"));
  EXPECT_EQ(device.doc(), before);
}

}  // namespace
}  // namespace lorva
