// The orphan sweep as a background job: 30 s after the document has loaded it looks at the stored
// bytes once, and looks again each time the orphans it found have waited out the grace period, until
// none waits. Time is the engine's clock: tests move it and call runDue(); start() runs it in real time.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/platform/scheduler.h"

namespace lorva {
class Engine;
}

namespace lorva::api {

class OrphanSweepJob {
 public:
  static constexpr std::int64_t kAfterLoadMs = 30000;

  explicit OrphanSweepJob(Engine& engine);

  // The document has loaded: the first look is due kAfterLoadMs from now. Any thread.
  void onLoaded();
  // Runs the looks due at the clock's now. Any thread but the store's.
  void runDue() { scheduler_.runDue(); }
  // When the next look is due (engine clock, ms), or nothing when none is.
  std::optional<std::int64_t> nextDue() { return scheduler_.nextDue(); }
  // A thread that runs the looks as they fall due.
  void start() { scheduler_.start(); }

 private:
  void look();

  Engine& engine_;
  Scheduler scheduler_;  // last: its thread stops before the members above go
};

}  // namespace lorva::api
