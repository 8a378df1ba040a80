// The scheduler on a clock moved by hand: nothing runs before it is due, due work runs earliest first,
// work a task schedules for now runs in the same round, and a failing task does not stop the others.
#include "engine/platform/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace lorva {
namespace {

TEST(Scheduler, RunsWhatIsDueInOrderOfDueTime) {
  FixedClock clock(1000);
  Scheduler scheduler(clock);
  std::string ran;
  scheduler.at(3000, [&] { ran += "c"; });
  scheduler.at(2000, [&] {
    ran += "b";
    scheduler.after(0, [&] { ran += "b2"; });  // due at once: same round
    scheduler.after(5000, [&] { ran += "later"; });
  });
  scheduler.at(1500, [&] {
    ran += "a";
    throw std::runtime_error("falhou");
  });

  scheduler.runDue();
  EXPECT_EQ(ran, "");
  EXPECT_EQ(scheduler.nextDue(), 1500);
  clock.set(2999);
  scheduler.runDue();
  EXPECT_EQ(ran, "abb2");
  clock.set(3000);
  scheduler.runDue();
  EXPECT_EQ(ran, "abb2c");
  EXPECT_EQ(scheduler.nextDue(), 2999 + 5000);  // "after" counts from the clock of its call
}

}  // namespace
}  // namespace lorva
