// Switching between "only on this device" and a GitHub repository, against the fake GitHub: the copy
// verified at the destination, a failed switch restoring settings and secrets, the old copy deleted
// only when really gone.
#include <gtest/gtest.h>

#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeGithub;
using testing::SyncDevice;

// Fixture with a fake GitHub holding two repositories that one token can reach, and a single
// device that starts with no remote target, so the first switch is from local storage.
class SwitchStorage : public ::testing::Test {
 protected:
  SwitchStorage() {
    github.addRepo("ana/antigo");
    github.addRepo("ana/novo");
    github.addToken("tk", {"ana/antigo", "ana/novo"});
  }
  // Sends a switchStorage call with a GitHub form. The token is padded with spaces so the tests
  // can check that it is stored trimmed. The default password is the one the later assertions
  // compare against.
  json::value toGithub(SyncDevice& d, const std::string& repo, const std::string& password = "senha-forte-1") {
    return d.call(
        "switchStorage",
        json::object{{"kind", "github"},
                     {"githubForm", json::object{{"repo", repo}, {"token", " tk "}, {"password", password}}}});
  }
  // Reads the repository saved under settings.github in the device's document. This is how the
  // tests tell whether a switch was committed or rolled back.
  std::string storedRepo(SyncDevice& d) {
    json::value doc = d.doc();
    return json::getString(json::getObject(json::getObject(doc, "settings"), "github"), "repo");
  }

  FakeGithub github;
  SyncDevice a{github};
};

TEST_F(SwitchStorage, LocalToGithubAndBetweenRepositories) {
  a.addBill("luz", 100);
  json::value first = toGithub(a, "ana/antigo");
  EXPECT_TRUE(first.at("old").is_null()) << "nothing was kept outside before";
  EXPECT_EQ(a.secret("github-token"), "tk") << "stored trimmed";
  EXPECT_TRUE(github.file("ana/antigo", "main", "backup.enc.json"));

  // Moving between repositories reports the previous repository as "old", and the device keeps a
  // record of it so deleteOldCopy can remove that copy later.
  json::value second = toGithub(a, "ana/novo");
  EXPECT_FALSE(second.at("conflict").as_bool());
  const json::value& old = second.at("old");
  EXPECT_EQ(json::getString(old, "repo"), "ana/antigo");
  EXPECT_EQ(json::getString(old, "until"), "2025-06-27T12:00:00.000Z");
  EXPECT_TRUE(github.file("ana/novo", "main", "backup.enc.json"));
  EXPECT_EQ(storedRepo(a), "ana/novo");

  // Deleting the old copy must remove the remote file and the oldCopy record in settings.account,
  // and the DELETE must carry the fixed commit message.
  a.call("deleteOldCopy");
  EXPECT_FALSE(github.file("ana/antigo", "main", "backup.enc.json"));
  json::value doc = a.doc();
  EXPECT_FALSE(json::getObject(json::getObject(doc, "settings"), "account").contains("oldCopy"));
  auto log = github.log();
  // Finds the first DELETE in the fake server's log. The ASSERT stops the test before end() would
  // be dereferenced.
  auto del = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.method == "DELETE"; });
  ASSERT_NE(del, log.end());
  EXPECT_EQ(del->message, "chore: remove old copy");
}

TEST_F(SwitchStorage, FailedSwitchRestoresSettingsAndSecrets) {
  a.addBill("luz", 100);
  // Commits to the first repository, so there is a working previous storage for the failed switch
  // to fall back to.
  toGithub(a, "ana/antigo");
  // The destination refuses the upload: the switch fails after the new token and password were stored.
  github.failNext("PUT", "/repos/ana/novo/contents/backup.enc.json", 500, "Server Error");
  EXPECT_EQ(errorOf([&] { toGithub(a, "ana/novo", "outra-senha-2"); }), "Envio ao GitHub: Server Error");
  // After the failure, the repository setting and the sync password must both read as before the
  // attempt, not "outra-senha-2".
  EXPECT_EQ(storedRepo(a), "ana/antigo");
  EXPECT_EQ(a.secret("sync-password"), "senha-forte-1");
  EXPECT_EQ(a.sync(), "up-to-date") << "the previous storage still works";

  // A switch with no githubForm at all fails validation, and the stored repository stays the same.
  EXPECT_EQ(errorOf([&] {
              a.call("switchStorage", json::object{{"kind", "github"}});
            }),
            "Informe o repositório, o token e a senha do GitHub.");
  EXPECT_EQ(storedRepo(a), "ana/antigo");
}

TEST_F(SwitchStorage, EmptyDeviceAdoptsTheDestinationsCopy) {
  a.addBill("luz", 100);
  toGithub(a, "ana/antigo");
  // A second device on the same fake server with its own starting clock and no bills of its own.
  SyncDevice fresh(github, "2025-05-29T09:00");
  // A device that only has institutions from a bank connection still holds no data of its own.
  fresh.call("upsert",
             json::parse(R"({"collection":"institutions","record":{"id":"i","externalId":"x"},"silent":true})"));
  // Institutions alone do not count as local data, so the switch adopts the copy already in the
  // repository instead of reporting a conflict, and the bill from the first device appears.
  toGithub(fresh, "ana/antigo");
  EXPECT_TRUE(fresh.hasBill("luz"));

  SyncDevice withDebt(github, "2025-05-29T09:00");
  withDebt.call("upsert", json::parse(R"({"collection":"debts","record":{"id":"d","name":"Empréstimo"}})"));
  // A debt does count as data of its own, so the switch reports a conflict and leaves the device's
  // content as it was, without the remote bill.
  json::value r = toGithub(withDebt, "ana/antigo");
  EXPECT_TRUE(r.at("conflict").as_bool()) << "a device with a debt is not silently replaced";
  EXPECT_FALSE(withDebt.hasBill("luz"));
}

TEST_F(SwitchStorage, BackToThisDeviceOnlyAndOldCopyErrors) {
  a.addBill("luz", 100);
  // Switching to local while already local is refused with an error rather than treated as a
  // no-op.
  EXPECT_EQ(errorOf([&] {
              a.call("switchStorage", json::object{{"kind", "local"}});
            }),
            "Esse já é o armazenamento atual.");
  toGithub(a, "ana/antigo");
  // Going back to local reports the repository as the old copy and clears the current target,
  // while local data stays.
  json::value r = a.call("switchStorage", json::object{{"kind", "local"}});
  EXPECT_EQ(json::getString(r.at("old"), "repo"), "ana/antigo");
  EXPECT_TRUE(a.call("currentTarget").is_null());
  EXPECT_TRUE(a.hasBill("luz"));

  // Queues a failure for the next GET on the document path. deleteOldCopy's request hits it, and
  // the resulting error carries the server's text.
  github.failNext("GET", "/contents/backup.enc.json", 500, "Server Error");
  EXPECT_EQ(errorOf([&] { a.call("deleteOldCopy"); }), "Remoção de anexo: Server Error");
  // When the removal fails, both the remote file and the oldCopy record are kept, so the deletion
  // can be tried again.
  EXPECT_TRUE(github.file("ana/antigo", "main", "backup.enc.json")) << "kept, and so is the record";
  json::value doc = a.doc();
  EXPECT_TRUE(json::getObject(json::getObject(doc, "settings"), "account").contains("oldCopy"));

  // With the token blanked, deleteOldCopy cannot reach the repository and instead tells the user
  // to delete the file directly in the repository.
  a.setSecret("github-token", "");
  EXPECT_EQ(errorOf([&] { a.call("deleteOldCopy"); }),
            "O token do GitHub não está mais neste aparelho. Apague o arquivo direto no repositório.");
}

}  // namespace
}  // namespace lorva
