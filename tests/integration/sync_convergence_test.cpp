// Random edits on two devices with synchronisations in between: after each round both devices hold
// the same content, and every edit is kept unless it was on the losing side of the user's choice.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::FakeGithub;
using testing::SyncDevice;

TEST(SyncConvergence, RandomRoundsConvergeWithoutLosingEdits) {
  FakeGithub github;
  github.addRepo("ana/lorva-dados");
  github.addToken("tk", {"ana/lorva-dados"});
  // Clocks seven seconds apart make the two devices' first documents differ, so B's first sync
  // conflicts.
  SyncDevice a(github, "2025-05-28T12:00"), b(github, "2025-05-28T12:00:07");
  a.configure();
  b.configure();
  ASSERT_EQ(a.sync(), "pushed");
  ASSERT_EQ(b.sync(), "conflict") << "two documents made at different times";
  b.call("keepVersion", json::object{{"which", "remote"}});

  // A fixed seed makes every round reproducible. The final check relies on this seed producing at
  // least one conflict.
  std::mt19937 rng(20250528);
  SyncDevice* devices[] = {&a, &b};
  std::set<std::string> kept;
  bool sawConflict = false;
  for (int round = 0; round < 6; ++round) {
    std::vector<std::string> added[2];
    for (int d = 0; d < 2; ++d) {
      // Each clock moves at least a minute, B's one second more, so each round's edits are stamped
      // after the previous syncs.
      devices[d]->clock->advance(60000 + d * 1000);
      // Zero to two new bills per device per round. The ids combine round, device and index, so
      // they cannot collide.
      int edits = static_cast<int>(rng() % 3);
      for (int i = 0; i < edits; ++i) {
        std::string id = "r" + std::to_string(round) + "-" + std::to_string(d) + "-" + std::to_string(i);
        devices[d]->addBill(id, 1 + rng() % 500);
        added[d].push_back(id);
      }
      // Sometimes rewrites the first kept bill silently. This edit must not make the bill
      // disappear.
      if (rng() % 3 == 0 && !kept.empty()) devices[d]->addBill(*kept.begin(), 1 + rng() % 500, /*silent=*/true);
    }
    // Syncs in random order, and a conflict is looked for only on the second device's sync.
    int first = static_cast<int>(rng() % 2), second = 1 - first;
    std::string s1 = devices[first]->sync(), s2 = devices[second]->sync();
    int loser = -1;
    if (s2 == "conflict") {
      sawConflict = true;
      bool keepLocal = rng() % 2;
      devices[second]->call("keepVersion", json::object{{"which", keepLocal ? "local" : "remote"}});
      // Choosing local on the second device drops the first device's round edits, and choosing
      // remote drops the second's. The losing side's new ids are not checked.
      loser = keepLocal ? first : second;
    }
    // Two more syncs let the winning version reach both devices before they are compared.
    devices[first]->sync();
    devices[second]->sync();
    for (int d = 0; d < 2; ++d) {
      if (d == loser) continue;
      for (const auto& id : added[d]) {
        EXPECT_TRUE(a.hasBill(id) && b.hasBill(id))
            << "round " << round << " lost " << id << " (" << s1 << ", " << s2 << ")";
        kept.insert(id);
      }
    }
    // Bills kept in earlier rounds must survive every later round, including rounds where their
    // device lost.
    for (const auto& id : kept) EXPECT_TRUE(a.hasBill(id) && b.hasBill(id)) << "round " << round << " dropped " << id;
    ASSERT_EQ(a.fingerprint(), b.fingerprint()) << "round " << round;
  }
  EXPECT_TRUE(sawConflict) << "the seed must exercise a user-chosen conflict";
}

}  // namespace
}  // namespace lorva
