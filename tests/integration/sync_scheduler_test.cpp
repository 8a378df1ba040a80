// Automatic synchronisation in virtual time: the 15-second and 60-second waits, focus, no writes
// while nothing changes, and the back-off after failures with one toast per message.
#include <gtest/gtest.h>

#include "engine/runtime/events.h"
#include "engine/sync/scheduler.h"
#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::FakeGithub;
using testing::SyncDevice;

// Fixture with one configured device and a subscription that records the text of every toast
// event. The destructor unsubscribes it, so the callback does not outlive the vector it fills.
class SyncSchedulerTest : public ::testing::Test {
 protected:
  SyncSchedulerTest() {
    github.addRepo("ana/lorva-dados");
    github.addToken("tk", {"ana/lorva-dados"});
    a.configure();
    toastHandle = a.engine->events().subscribe([this](const Event& e) {
      if (e.name == "toast") toasts.push_back(json::getString(e.data, "text"));
    });
  }
  ~SyncSchedulerTest() override { a.engine->events().unsubscribe(toastHandle); }
  // The scheduler is a component of the device's engine, so it shares that engine's store, clock
  // and fake server.
  sync::SyncScheduler& scheduler() { return a.engine->component<sync::SyncScheduler>(); }
  std::int64_t now() { return a.clock->nowMs(); }

  FakeGithub github;
  SyncDevice a{github};
  std::vector<std::string> toasts;
  int toastHandle = 0;
};

TEST_F(SyncSchedulerTest, WaitsAfterChangesThenStaysQuiet) {
  sync::SyncScheduler& s = scheduler();
  // Nothing is due until onLoaded has been called.
  EXPECT_FALSE(s.runDue()) << "nothing due before the load";
  s.onLoaded();
  EXPECT_EQ(s.runDue(), "pushed");

  a.clock->advance(5000);
  a.addBill("luz", 100);
  // A normal change schedules a run 15000 ms after it.
  EXPECT_EQ(s.nextDue(), now() + 15000);
  a.clock->advance(10000);
  a.addBill("agua", 50);  // a newer change restarts the wait
  // At 14999 ms after the second change nothing runs. The next millisecond reaches exactly 15000
  // ms, and the run pushes.
  a.clock->advance(14999);
  EXPECT_FALSE(s.runDue());
  a.clock->advance(1);
  EXPECT_EQ(s.runDue(), "pushed");
  EXPECT_FALSE(s.nextDue()) << "the run's own changes ask for no further run";

  // A silent change is scheduled with the longer 60000 ms wait instead.
  a.addBill("conciliada", 1, /*silent=*/true);
  EXPECT_EQ(s.nextDue(), now() + 60000);
  a.clock->advance(60000);
  EXPECT_EQ(s.runDue(), "pushed");

  // Ten minutes of due checks with no changes must not write to the repository.
  int writes = github.writes();
  for (int minute = 0; minute < 10; ++minute) {
    a.clock->advance(60000);
    s.runDue();
  }
  EXPECT_EQ(github.writes(), writes);

  // A focus event more than a minute after the last run started schedules a run, which finds
  // nothing new.
  s.onFocus();
  EXPECT_TRUE(s.nextDue()) << "last run started more than a minute ago";
  EXPECT_EQ(s.runDue(), "up-to-date");
  a.clock->advance(30000);
  s.onFocus();
  EXPECT_FALSE(s.nextDue()) << "a focus within a minute of the last run is ignored";
  EXPECT_TRUE(toasts.empty());
}

TEST_F(SyncSchedulerTest, BackOffDoublesToThirtyMinutesWithOneToast) {
  // Eight queued failures for GETs under /contents/, so runs fail until they are used up.
  for (int i = 0; i < 8; ++i) github.failNext("GET", "/contents/", 500, "Server Error");
  sync::SyncScheduler& s = scheduler();
  s.onLoaded();
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(s.runDue(), "error");
    std::int64_t due = *s.nextDue();
    // Records each wait in whole minutes, then jumps the clock to the due time so the next run
    // fires at once.
    waits.push_back((due - now()) / 60000);
    a.clock->set(due);
  }
  // Waits double from one minute and stop at thirty. The repeated failure text produces only a
  // single toast.
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1, 2, 4, 8, 16, 30, 30}));
  EXPECT_EQ(toasts, (std::vector<std::string>{"A sincronização automática falhou. Leitura no GitHub: Server Error"}));
  // The eighth run uses up the last queued failure. The next run succeeds, resets the failure
  // count and leaves nothing scheduled.
  EXPECT_EQ(s.runDue(), "error");  // the eighth fault
  a.clock->set(*s.nextDue());
  EXPECT_EQ(s.runDue(), "pushed");
  EXPECT_EQ(s.failures(), 0);
  EXPECT_FALSE(s.nextDue());
}

TEST_F(SyncSchedulerTest, FailureHeldBackWhileLocked) {
  github.failNext("GET", "/contents/", 500, "Server Error");
  // Locks the store, so the failure toast from the next run is held back.
  a.engine->onStore([&] { a.engine->store().setLocked(true); });
  sync::SyncScheduler& s = scheduler();
  s.onLoaded();
  EXPECT_EQ(s.runDue(), "error");
  EXPECT_TRUE(toasts.empty());
  a.engine->onStore([&] { a.engine->store().setLocked(false); });
  // Unlocking delivers the held toast.
  s.onUnlocked();
  EXPECT_EQ(toasts, (std::vector<std::string>{"A sincronização automática falhou. Leitura no GitHub: Server Error"}));
}

TEST_F(SyncSchedulerTest, ConflictIsToldOnce) {
  // B pushes first, so A's automatic run finds both its own copy and the cloud changed.
  SyncDevice b(github, "2025-05-28T12:00:30");
  b.configure();
  b.addBill("de-b", 2);
  ASSERT_EQ(b.sync(), "pushed");
  a.addBill("de-a", 1);
  sync::SyncScheduler& s = scheduler();
  s.onLoaded();
  EXPECT_EQ(s.runDue(), "conflict");
  EXPECT_EQ(toasts, (std::vector<std::string>{
                        "Este aparelho e a nuvem mudaram desde a última sincronização. Escolha qual manter em Backup e "
                        "sincronização."}));
  // A conflict produces exactly one toast and schedules no further run.
  EXPECT_FALSE(s.nextDue()) << "no retry loop on a conflict";
}

}  // namespace
}  // namespace lorva
