// Two devices with bank data and attachments: imports made during a download are kept and uploaded,
// pending charges removed here stay removed, attachment files go up before the document, and a
// password change re-seals everything in place.
#include <gtest/gtest.h>

#include "engine/platform/database.h"
#include "engine/sync/envelope.h"
#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeGithub;
using testing::SyncDevice;

// Fixture with two configured devices on one repository whose clocks start thirty seconds apart. A
// pushes a base bill, and B first meets a conflict and takes the remote version, so every test
// starts from joined devices.
class SyncBankAndFiles : public ::testing::Test {
 protected:
  SyncBankAndFiles() {
    github.addRepo("ana/lorva-dados");
    github.addToken("tk", {"ana/lorva-dados"});
    a.configure();
    b.configure();
    a.addBill("base", 10);
    EXPECT_EQ(a.sync(), "pushed");
    EXPECT_EQ(b.sync(), "conflict");
    b.call("keepVersion", json::object{{"which", "remote"}});
  }
  // Simulates a bank import: a transaction with an externalId, written with silent set, and
  // flagged pending only when asked.
  void bankImport(SyncDevice& d, const std::string& id, const std::string& ext, bool pending) {
    json::object tx{
        {"id", id}, {"externalId", ext}, {"date", "2025-05-27"}, {"amount", 12.5}, {"description", "Mercado"}};
    if (pending) tx["pending"] = true;
    d.call("upsert", json::object{{"collection", "transactions"}, {"record", tx}, {"silent", true}});
  }
  // Looks a transaction up by id in the device's document. When gone is given, it also reports
  // whether that record carries the gone flag.
  bool hasTransaction(SyncDevice& d, const std::string& id, bool* gone = nullptr) {
    json::value doc = d.doc();
    for (const auto& t : json::getArray(doc, "transactions"))
      if (json::getText(t, "id") == id) {
        if (gone) *gone = json::isTrue(t, "gone");
        return true;
      }
    return false;
  }

  FakeGithub github;
  SyncDevice a{github, "2025-05-28T12:00"}, b{github, "2025-05-28T12:00:30"};
};

TEST_F(SyncBankAndFiles, ImportsDuringADownloadAreKeptAndUploaded) {
  // Both clocks move a minute forward, so the new edits are stamped later than the join.
  a.clock->advance(60000), b.clock->advance(60000);
  a.addBill("nova", 5);
  ASSERT_EQ(a.sync(), "pushed");
  // B imports after A has pushed. B's sync must therefore pull A's bill, keep the import made in
  // between, and upload it, ending as pushed.
  bankImport(b, "tx-b", "ext-b", false);
  EXPECT_EQ(b.sync(), "pushed") << "pulled with bank data added, then uploaded";
  EXPECT_TRUE(b.hasBill("nova"));
  EXPECT_TRUE(hasTransaction(b, "tx-b"));
  EXPECT_EQ(a.sync(), "pulled");
  EXPECT_TRUE(hasTransaction(a, "tx-b"));
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
}

TEST_F(SyncBankAndFiles, PendingChargeGoneHereIsNotBroughtBack) {
  bankImport(a, "tp", "ext-p", true);
  bankImport(a, "tq", "ext-q", true);
  // Writes, straight into A's store, an attachment whose owner is the pending transaction tq, so
  // tq has a file pointing at it.
  a.engine->onStore([&] {
    a.engine->store().upsert("attachments",
                             json::object{{"id", "anexo1"}, {"owner", "transaction:tq"}, {"name", "nota.pdf"}}, true);
  });
  ASSERT_EQ(a.sync(), "pushed");
  ASSERT_EQ(b.sync(), "pulled");
  // On B the bank dropped both pending charges.
  b.call("remove", json::object{{"collection", "transactions"}, {"id", "tp"}});
  b.call("remove", json::object{{"collection", "transactions"}, {"id", "tq"}});
  // B records the externalIds of the dropped charges, so a version that still holds them can be
  // recognised later.
  b.call("rememberGone", json::object{{"externalIds", json::array{"ext-p", "ext-q"}}});
  a.clock->advance(60000);
  a.addBill("de-a", 1);
  ASSERT_EQ(a.sync(), "pushed");  // A still has both
  // Taking the remote version on B must not bring back the charges it remembered as gone. tp stays
  // absent, and tq returns only because an attachment points at it, and it carries the gone flag.
  b.call("keepVersion", json::object{{"which", "remote"}});
  bool gone = false;
  EXPECT_FALSE(hasTransaction(b, "tp"));
  EXPECT_TRUE(hasTransaction(b, "tq", &gone)) << "it holds an attachment";
  EXPECT_TRUE(gone);
}

TEST_F(SyncBankAndFiles, AttachmentsGoFirstAndPasswordChangeReseals) {
  // Writes a blob to A's database and an attachment record owned by the base bill, so the next
  // sync has a file to upload.
  a.engine->onStore([&] {
    // The explicit length of 14 keeps the embedded NUL byte, where a C-string constructor would
    // stop at it.
    a.engine->database()->writeBlob("anexo1", std::string("%PDF-1.4\0bytes", 14));
    a.engine->store().upsert("attachments",
                             json::object{{"id", "anexo1"}, {"owner", "bill:base"}, {"name", "boleto.pdf"}}, false);
  });
  // Remembers the log size so the ordering checks below look only at requests made by this sync.
  size_t before = github.log().size();
  ASSERT_EQ(a.sync(), "pushed");
  auto sealed = github.file("ana/lorva-dados", "main", "anexos/anexo1.bin");
  ASSERT_TRUE(sealed);
  // The remote attachment is sealed with the sync password and decrypts to exactly the bytes
  // written.
  EXPECT_EQ(sync::decryptBytes(*sealed, "senha-forte-1"), std::string("%PDF-1.4\0bytes", 14));
  auto all = github.log();
  std::vector<FakeGithub::LogEntry> log(all.begin() + before, all.end());
  auto putOf = [&](const std::string& part) {
    return std::find_if(log.begin(), log.end(),
                        [&](const auto& e) { return e.method == "PUT" && e.path.find(part) != std::string::npos; });
  };
  // Iterators into the same vector compare by position, so this checks that the attachment PUT
  // came before the document PUT.
  EXPECT_LT(putOf("anexos/anexo1.bin"), putOf("backup.enc.json")) << "the file goes up before the document";
  EXPECT_EQ(putOf("anexos/anexo1.bin")->message, "chore: add attachment");

  ASSERT_EQ(b.sync(), "pulled");
  // B pulls the document, then fetches the attachment files. The blob must match byte for byte,
  // including the NUL.
  b.call("downloadAllAttachments");
  EXPECT_EQ(b.engine->onStore([&] { return b.engine->database()->readBlob("anexo1"); }),
            std::string("%PDF-1.4\0bytes", 14));

  // Re-seals the remote files from the old password to the new one. The second identical call must
  // also succeed on files that are already re-sealed.
  a.call("reencryptRemote", json::object{{"oldPassword", "senha-forte-1"}, {"newPassword", "senha-nova-22"}});
  a.call("reencryptRemote",
         json::object{{"oldPassword", "senha-forte-1"}, {"newPassword", "senha-nova-22"}});  // repeatable
  EXPECT_EQ(sync::decryptBytes(*github.file("ana/lorva-dados", "main", "anexos/anexo1.bin"), "senha-nova-22").size(),
            14u);
  // B still holds the old password, so its sync cannot open the re-sealed document.
  EXPECT_EQ(errorOf([&] { b.sync(); }), "Senha incorreta ou arquivo corrompido.") << "B still has the old password";
  a.setSecret("sync-password", "senha-nova-22");  // the settings form stores it once the re-sealing ended
  b.setSecret("sync-password", "senha-nova-22");
  b.sync();  // opens again (and uploads the attachment it now holds only locally)
  a.sync();
  // With the new password on both devices, the contents converge again.
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
  // When neither password opens the remote file, reencryptRemote fails with its own message.
  EXPECT_EQ(errorOf([&] {
              a.call("reencryptRemote", json::object{{"oldPassword", "errada-1"}, {"newPassword", "errada-2"}});
            }),
            "O arquivo da nuvem não abre nem com a senha antiga nem com a nova.");
}

}  // namespace
}  // namespace lorva
