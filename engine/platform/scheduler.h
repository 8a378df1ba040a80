// Work that falls due at a time on an injected clock. Tests move a FixedClock and call runDue(), so
// nothing waits for real time; a front calls start() for a thread that does the same as time passes.
// Thread-safe: tasks may be scheduled from any thread, including from a running task.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/platform/clock.h"

namespace lorva {

class Scheduler {
 public:
  explicit Scheduler(const Clock& clock);
  // Stops the thread (waiting for a task that is running); tasks not yet due are dropped.
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `task` once the clock reads `dueMs` or later. A task's exception is swallowed: a job that can
  // fail reports or retries by itself.
  void at(std::int64_t dueMs, std::function<void()> task);
  // The same, `delayMs` after the clock's now.
  void after(std::int64_t delayMs, std::function<void()> task);
  // When the earliest waiting task is due, or nothing when none waits.
  std::optional<std::int64_t> nextDue();
  // Runs, earliest first and one at a time, every task due at the clock's now (also those a task
  // schedules that are due already).
  void runDue();
  // A thread that calls runDue() as tasks fall due. Later calls do nothing.
  void start();

 private:
  const Clock& clock_;
  std::mutex mutex_;
  std::mutex running_;  // one runDue() at a time, whichever thread calls it
  std::condition_variable wake_;
  std::multimap<std::int64_t, std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lorva
