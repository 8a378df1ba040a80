// Two devices sharing one repository of the fake GitHub: conflicts resolved either way, silent changes
// uploaded once, remote files that must never be applied, device-local settings and secrets, and a
// document replaced during a pull.
#include <gtest/gtest.h>

#include <functional>

#include "engine/sync/envelope.h"
#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeGithub;
using testing::SyncDevice;

// Fixture with two configured devices on one repository, where B's clock starts thirty seconds
// after A's.
class TwoDevices : public ::testing::Test {
 protected:
  TwoDevices() {
    github.addRepo("ana/lorva-dados");
    github.addToken("tk", {"ana/lorva-dados"});
    a.configure();
    b.configure();
  }
  // A uploads first; B, which has its own (empty) data, takes the cloud's version.
  void joinBothDevices() {
    a.addBill("base", 10);
    ASSERT_EQ(a.sync(), "pushed");
    ASSERT_EQ(b.sync(), "conflict");
    b.call("keepVersion", json::object{{"which", "remote"}});
    // Fingerprints compare whole content, so equality proves that the join worked before each test
    // goes on.
    ASSERT_EQ(a.fingerprint(), b.fingerprint());
  }
  // Returns the stored remote document text, or an empty string when the file is missing.
  std::string remoteText() { return github.file("ana/lorva-dados", "main", "backup.enc.json").value_or(""); }

  FakeGithub github;
  SyncDevice a{github, "2025-05-28T12:00"}, b{github, "2025-05-28T12:00:30"};
};

TEST_F(TwoDevices, ConflictResolvedEitherWay) {
  joinBothDevices();
  EXPECT_TRUE(b.hasBill("base"));

  // Round 1: this device's version wins on B.
  a.clock->advance(60000), b.clock->advance(60000);
  a.addBill("de-a", 1);
  b.addBill("de-b", 2);
  // A pushes first, so B, holding its own unsynced bill, must conflict.
  EXPECT_EQ(a.sync(), "pushed");
  EXPECT_EQ(b.sync(), "conflict");
  // Keeping the local version uploads B's copy over the cloud. A then pulls it and loses its own
  // bill de-a.
  EXPECT_EQ(json::getString(b.call("keepVersion", json::object{{"which", "local"}}), "message"),
            "A cópia da nuvem agora está igual a este aparelho.");
  EXPECT_EQ(a.sync(), "pulled");
  EXPECT_TRUE(a.hasBill("de-b"));
  EXPECT_FALSE(a.hasBill("de-a")) << "the loser of the user's choice";
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
  // Once both match, a further sync has nothing to do.
  EXPECT_EQ(a.sync(), "up-to-date");

  // Round 2: the cloud's version wins on A.
  a.clock->advance(60000), b.clock->advance(60000);
  a.addBill("de-a-2", 3);
  b.addBill("de-b-2", 4);
  EXPECT_EQ(b.sync(), "pushed");
  // This time B pushed first, so A conflicts, and keeping the remote version replaces A's content
  // with the cloud copy.
  EXPECT_EQ(a.sync(), "conflict");
  EXPECT_EQ(json::getString(a.call("keepVersion", json::object{{"which", "remote"}}), "message"),
            "Este aparelho agora está igual à cópia da nuvem.");
  EXPECT_TRUE(a.hasBill("de-b-2"));
  EXPECT_FALSE(a.hasBill("de-a-2"));
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
  EXPECT_EQ(b.sync(), "up-to-date");

  // Every request in the fake server's log carried the configured token.
  for (const auto& e : github.log()) EXPECT_EQ(e.token, "tk") << "the token only ever went to the API: " << e.path;
}

TEST_F(TwoDevices, SilentChangeUploadedOnceThenNoMoreWrites) {
  joinBothDevices();
  // In the same millisecond as the last stamp: the upload's new stamp must still differ from it.
  a.addBill("reconciliada", 5, /*silent=*/true);
  // The silent change still counts as changed since the last sync, so one push happens and the
  // flag clears afterwards.
  EXPECT_TRUE(a.call("changedSinceSync").as_bool());
  EXPECT_EQ(a.sync(), "pushed");
  EXPECT_FALSE(a.call("changedSinceSync").as_bool());
  int writes = github.writes();
  // Ten minutes of syncs on both devices must bring the bill to B without adding any write.
  for (int minute = 0; minute < 10; ++minute) {
    a.clock->advance(60000), b.clock->advance(60000);
    a.sync();
    b.sync();
  }
  EXPECT_TRUE(b.hasBill("reconciliada"));
  EXPECT_EQ(github.writes(), writes) << "ten quiet minutes write nothing";
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
}

TEST_F(TwoDevices, RemoteFilesThatAreNeverApplied) {
  a.addBill("minha", 7);
  std::string before = a.fingerprint();
  // Each case pairs a remote file content with the error sync must report. None of them may change
  // local content.
  struct Case {
    std::string content;
    const char* message;
  } cases[] = {
      {R"({"bills":[]})", "O arquivo na nuvem não está criptografado. Por segurança ele não foi aplicado."},
      {"<html>não</html>", "O arquivo na nuvem não é um JSON válido. Por segurança ele não foi aplicado."},
      {json::stringify(sync::encryptText("{}", "outra-senha"), 1), "Senha incorreta ou arquivo corrompido."},
  };
  for (const auto& c : cases) {
    // putFile replaces the remote document directly, without going through either device.
    github.putFile("ana/lorva-dados", "main", "backup.enc.json", c.content);
    EXPECT_EQ(errorOf([&] { a.sync(); }), c.message);
    // The fingerprint and the local bill must be unchanged after each refused sync.
    EXPECT_EQ(a.fingerprint(), before);
    EXPECT_TRUE(a.hasBill("minha"));
  }
}

// A copy sealed with the right password but holding data this program cannot compute over is refused
// by every path that takes the remote copy in, and changes nothing here.
TEST_F(TwoDevices, ARemoteCopyThatFailsTheDataCheckIsNeverApplied) {
  joinBothDevices();
  // B's joined document is the base for the crafted remote copy.
  json::value remote = b.doc();
  // Adds a transaction whose date is a word rather than a date, then moves updatedAt forward so
  // the copy is newer than the local one.
  remote.as_object()["transactions"].as_array().push_back(
      json::object{{"id", "t-ruim"}, {"date", "ontem"}, {"amount", 10}, {"type", "expense"}});
  remote.as_object()["updatedAt"] = "2025-06-01T00:00:00.000Z";
  // Wraps the data the way the encrypted file holds it, with format, version, data and an empty
  // secrets object, then seals it with the correct password so only the data check can refuse it.
  std::string payload =
      json::stringify(json::object{{"format", "lorva-sync"}, {"v", 2}, {"data", remote}, {"secrets", json::object{}}});
  github.putFile("ana/lorva-dados", "main", "backup.enc.json",
                 json::stringify(sync::encryptText(payload, "senha-forte-1"), 1));
  std::string before = a.fingerprint();
  // Both sync and keepVersion remote take the remote copy in, so each is run and must fail with
  // the same message prefix.
  for (auto act : {std::function<void()>([&] { a.sync(); }), std::function<void()>([&] {
                     a.call("keepVersion", json::object{{"which", "remote"}});
                   })}) {
    std::string message = errorOf(act);
    // rfind starting at position 0 checks that the message begins with the prefix.
    EXPECT_EQ(message.rfind("Os dados têm campos inválidos ou de uma versão que este app não lê (", 0), 0u) << message;
    EXPECT_EQ(a.fingerprint(), before);
  }
}

TEST_F(TwoDevices, DeviceLocalSettingsAndSecrets) {
  // A sets theme, keepInTray and privacy. B sets only its own theme and then removes keepInTray,
  // so each setting's origin can be told apart after the pull.
  a.call("setSettings", json::parse(R"({"patch":{"theme":"dark","keepInTray":true,"privacy":true}})"));
  a.setSecret("pluggy-client-id", "id-de-a");
  b.setSecret("pluggy-client-id", "id-de-b");
  b.call("setSettings", json::parse(R"({"patch":{"theme":"light"}})"));
  // The lambda reports a change only when a keepInTray key was actually erased.
  b.engine->onStore([&] {
    b.engine->store().change({"settings"}, true,
                             [](json::object& doc) { return doc["settings"].as_object().erase("keepInTray") > 0; });
  });
  joinBothDevices();
  json::value doc = b.doc();
  const json::object& settings = json::getObject(doc, "settings");
  // After joining, B keeps its own theme, keepInTray stays absent and privacy stays unset, while
  // the repository setting is present.
  EXPECT_EQ(json::getString(settings, "theme"), "light");
  EXPECT_FALSE(settings.contains("keepInTray")) << "absent here stays absent";
  EXPECT_FALSE(json::getBool(settings, "privacy"));
  EXPECT_EQ(json::getString(json::getObject(settings, "github"), "repo"), "ana/lorva-dados");
  EXPECT_EQ(b.secret("pluggy-client-id"), "id-de-a") << "a pulled payload's secrets overwrite";
  EXPECT_EQ(b.secret("github-token"), "tk");
  // The sync password must not appear in plain text in the remote file.
  EXPECT_EQ(remoteText().find("senha-forte-1"), std::string::npos);
}

TEST_F(TwoDevices, DocumentReplacedDuringAPullIsRetriedOnce) {
  joinBothDevices();
  a.clock->advance(60000), b.clock->advance(60000);
  a.addBill("nova", 8);
  ASSERT_EQ(a.sync(), "pushed");

  json::value replacement = b.doc();
  bool replaced = false;
  // Runs before each request to the fake server. On the first contents GET it replaces B's
  // document with B's own earlier copy, and only once.
  github.onRequest([&](const std::string& method, const std::string& path) {
    if (replaced || method != "GET" || path.find("/contents/") == std::string::npos) return;
    replaced = true;
    b.call("replaceData", json::object{{"document", replacement}});
  });
  // The pull is retried after the replacement and still brings A's new bill.
  EXPECT_EQ(b.sync(), "pulled");
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(b.hasBill("nova"));
  // Clears the hook so later requests are not intercepted.
  github.onRequest(nullptr);
}

TEST_F(TwoDevices, WithoutTargetNothingIsSent) {
  // A device that was never configured refuses to sync and reports no target.
  testing::SyncDevice lone(github);
  EXPECT_EQ(errorOf([&] { lone.sync(); }), "A cópia não está configurada neste aparelho.");
  EXPECT_TRUE(lone.call("currentTarget").is_null());
  EXPECT_EQ(json::getString(a.call("currentTarget"), "repo"), "ana/lorva-dados");
  // The target returned by currentTarget names the repository but does not contain the token text.
  EXPECT_EQ(json::stringify(a.call("currentTarget")).find("tk"), std::string::npos);
}

}  // namespace
}  // namespace lorva
