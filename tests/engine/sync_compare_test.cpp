// Comparing stamps, the content fingerprint, the settings a pulled document keeps from this device,
// and the bank-data merge.
#include <gtest/gtest.h>

#include "engine/sync/bank_merge.h"
#include "engine/sync/compare.h"
#include "engine/sync/sync_engine.h"

#include <openssl/evp.h>

namespace lorva::sync {
namespace {

// Builds the smallest document compareSync reads: updatedAt plus settings.github, with syncBase
// only when given. For example, doc("T2", "T1") gives
// {"updatedAt":"T2","settings":{"github":{"syncBase":"T1"}}}.
json::value doc(const char* updatedAt, const char* syncBase) {
  json::object github;
  if (syncBase) github["syncBase"] = syncBase;
  return json::object{{"updatedAt", updatedAt}, {"settings", json::object{{"github", github}}}};
}

// Hashes with OpenSSL's EVP_Digest using SHA-256 and writes each byte as two lowercase hex digits,
// high nibble first, so 32 bytes give 64 characters. This checks fingerprint against a hash
// computed independently of it.
std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned i = 0; i < size; ++i)
    out += "0123456789abcdef"[digest[i] >> 4], out += "0123456789abcdef"[digest[i] & 15];
  return out;
}

// The members left keep their order, as JavaScript's delete leaves them: the other device computes the
// same fingerprint only then.
TEST(Fingerprint, HashesTheDocumentWithoutSettingsAndStampsInItsOwnOrder) {
  // settings and updatedAt are left out, and syncedAt and billsSyncedAt are taken from each
  // institution; the rest keeps its original member order in the compact text that is hashed.
  json::value document =
      json::parse(R"({"version":1,"settings":{"theme":"dark"},"institutions":[{"id":"a","syncedAt":"s","name":"B",)"
                  R"("billsSyncedAt":"t","kind":"bank"}],"bills":[],"dismissedExternal":[],"goneExternal":["x"],)"
                  R"("updatedAt":"2025-01-01T00:00:00.000Z"})");
  EXPECT_EQ(fingerprint(document),
            sha256Hex(R"({"version":1,"institutions":[{"id":"a","name":"B","kind":"bank"}],"bills":[],)"
                      R"("dismissedExternal":[],"goneExternal":["x"]})"));
}

TEST(CompareSync, EqualityOfStampsOnly) {
  struct Case {
    const char *local, *base, *remote, *expected;
  } cases[] = {
      {"T1", nullptr, "T1", "up-to-date"}, {"T2", nullptr, "T1", "conflict"}, {"T2", "T1", "T1", "local-newer"},
      {"T1", "T1", "T2", "remote-newer"},  {"T2", "T1", "T3", "conflict"},    {"T1", "T0", "T0", "local-newer"},
      {"T9", "T9", "T1", "remote-newer"},  // an older remote stamp is still "the other side changed"
  };
  // Each case gives the local stamp, the local syncBase and the remote stamp; the remote side
  // never has a syncBase. With no base, equal stamps mean up-to-date and different ones mean
  // conflict. Otherwise a side whose stamp differs from the base has changed, and two changed
  // sides mean conflict.
  for (const auto& c : cases)
    EXPECT_EQ(compareSync(doc(c.local, c.base), doc(c.remote, nullptr)), c.expected)
        << c.local << " " << (c.base ? c.base : "-") << " " << c.remote;
}

TEST(Fingerprint, IgnoresSettingsStampsAndBankSyncTimes) {
  json::value a = json::parse(
      R"({"updatedAt":"x","settings":{"theme":"dark"},"institutions":[{"id":"i","syncedAt":"1","billsSyncedAt":"2","balance":5}]})");
  json::value b = json::parse(
      R"({"updatedAt":"y","settings":{"theme":"light"},"institutions":[{"id":"i","syncedAt":"3","balance":5}]})");
  // a and b differ only in updatedAt, settings and bank sync times, so their fingerprints match;
  // changing the balance makes them differ.
  EXPECT_EQ(fingerprint(a), fingerprint(b));
  EXPECT_EQ(fingerprint(a).size(), 64u);
  b.as_object()["institutions"].as_array()[0].as_object()["balance"] = 6;
  EXPECT_NE(fingerprint(a), fingerprint(b));

  json::value synced = json::parse(R"({"updatedAt":"T","bills":[],"settings":{"github":{"syncBase":"T"}}})");
  // The hash is stored inside settings, which fingerprint ignores, so storing it does not change
  // the fingerprint and changedSinceSync stays false until a bill is added.
  synced.as_object()["settings"].as_object()["github"].as_object()["syncHash"] = fingerprint(synced);
  EXPECT_FALSE(changedSinceSync(synced));
  synced.as_object()["bills"].as_array().push_back(json::object{{"id", "b"}});
  EXPECT_TRUE(changedSinceSync(synced));
}

TEST(AdoptRemoteSettings, KeepsThisDevicesOwn) {
  json::value local = json::parse(R"({"settings":{"theme":"dark","pinHash":"h","github":{"repo":"a/b","auto":true,
    "syncSecrets":true},"openFinance":{"autoSync":false,"lastSync":"2025-05-02"}}})");
  json::value remote = json::parse(R"({"updatedAt":"R","settings":{"theme":"light","keepInTray":true,"budget":1,
    "github":{"repo":"x/y","syncSecrets":false},"openFinance":{"autoSync":true,"lastSync":"2025-05-01","items":[1]}}})");
  // The result keeps this device's theme, pinHash, github repo and auto, and openFinance autoSync
  // and lastSync. It takes the remote's budget, openFinance items and github syncSecrets, drops
  // keepInTray, sets syncBase to the remote's updatedAt "R" and lastSync to "NOW".
  json::value out = adoptRemoteSettings(local, remote, "NOW");
  EXPECT_EQ(json::stringify(out.at("settings")),
            R"({"theme":"dark","budget":1,"github":{"repo":"a/b","auto":true,"syncSecrets":false,"syncBase":"R"},)"
            R"("openFinance":{"autoSync":false,"lastSync":"2025-05-02","items":[1]},"pinHash":"h","lastSync":"NOW"})");
}

// Local L merged into remote R with this device's gone-since-sync list G.
TEST(BankMerge, Cases) {
  // expectedRemote lists only the members to check after the merge, and added is the value
  // mergeBankData must return.
  struct Case {
    const char* name;
    const char* local;
    const char* remote;
    std::vector<std::string> gone;
    const char* expectedRemote;  // the merged collections that matter, as JSON
    bool added;
  } cases[] = {
      {"imports made here are kept",
       R"({"transactions":[{"id":"t1","externalId":"e1","institutionId":"i1"}],"institutions":[{"id":"i1","externalId":"x1"}]})",
       R"({"transactions":[],"institutions":[]})",
       {},
       R"({"transactions":[{"id":"t1","externalId":"e1","institutionId":"i1"}],"institutions":[{"id":"i1","externalId":"x1"}],"dismissedExternal":[],"goneExternal":[],"attachments":[]})",
       true},
      {"re-pointed to the remote's institution",
       R"({"transactions":[{"id":"t1","externalId":"e1","institutionId":"i1"}],"institutions":[{"id":"i1","externalId":"x1"}]})",
       R"({"transactions":[],"institutions":[{"id":"r1","externalId":"x1"}]})",
       {},
       R"({"transactions":[{"id":"t1","externalId":"e1","institutionId":"r1"}],"institutions":[{"id":"r1","externalId":"x1"}],"dismissedExternal":[],"goneExternal":[],"attachments":[]})",
       true},
      {"dismissed here stays out",
       R"({"transactions":[{"id":"t1","externalId":"e1"}],"dismissedExternal":["e1"]})",
       R"({"transactions":[]})",
       {},
       R"({"transactions":[],"dismissedExternal":["e1"],"goneExternal":[],"attachments":[],"institutions":[]})",
       false},
      {"pending charge gone here leaves the remote",
       R"({"transactions":[],"goneExternal":["p1"]})",
       R"({"transactions":[{"id":"tp","externalId":"p1","pending":true}]})",
       {"p1"},
       R"({"transactions":[],"dismissedExternal":[],"goneExternal":["p1"],"attachments":[],"institutions":[]})",
       true},
      {"gone with an attachment comes back marked gone",
       R"({"transactions":[],"attachments":[{"id":"a1","owner":"transaction:tp"}]})",
       R"({"transactions":[{"id":"tp","externalId":"p1","pending":true}],"attachments":[{"id":"a1","owner":"transaction:tp"}]})",
       {"p1"},
       R"({"transactions":[{"id":"tp","externalId":"p1","pending":true,"gone":true}],"attachments":[{"id":"a1","owner":"transaction:tp"}],"dismissedExternal":[],"goneExternal":[],"institutions":[]})",
       true},
      {"pending charge not gone here is kept",
       R"({"transactions":[]})",
       R"({"transactions":[{"id":"tp","externalId":"p1","pending":true}]})",
       {},
       R"({"transactions":[{"id":"tp","externalId":"p1","pending":true}],"dismissedExternal":[],"goneExternal":[],"attachments":[],"institutions":[]})",
       false},
      {"fresher bank figures win",
       R"({"institutions":[{"id":"i","externalId":"x","balance":9,"balanceAt":"2025-05-02","syncedAt":"2025-05-02"}]})",
       R"({"institutions":[{"id":"i","externalId":"x","balance":5,"limit":100,"balanceAt":"2025-05-01","syncedAt":"2025-05-03"}]})",
       {},
       R"({"institutions":[{"id":"i","externalId":"x","balance":9,"limit":100,"balanceAt":"2025-05-02","syncedAt":"2025-05-03"}],"transactions":[],"dismissedExternal":[],"goneExternal":[],"attachments":[]})",
       true},
  };
  for (const auto& c : cases) {
    json::value remote = json::parse(c.remote);
    // mergeBankData changes remote in place. Each expected member is then compared as stringified
    // text, so member and element order count as well.
    bool added = mergeBankData(json::parse(c.local), remote, c.gone);
    json::object expected = json::parse(c.expectedRemote).as_object();
    for (const auto& [key, value] : expected)
      EXPECT_EQ(json::stringify(remote.at(key)), json::stringify(value)) << c.name << " / " << std::string(key);
    EXPECT_EQ(added, c.added) << c.name;
  }
}

}  // namespace
}  // namespace lorva::sync
