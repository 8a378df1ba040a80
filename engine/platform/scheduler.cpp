#include "engine/platform/scheduler.h"

#include <algorithm>
#include <chrono>

namespace lorva {
namespace {

// The thread looks at the clock at least this often: a clock that real time does not move (a test's,
// or `--now`) may be moved from elsewhere.
constexpr std::int64_t kLongestWaitMs = 1000;

}  // namespace

Scheduler::Scheduler(const Clock& clock) : clock_(clock) {}

Scheduler::~Scheduler() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Scheduler::at(std::int64_t dueMs, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace(dueMs, std::move(task));
  }
  wake_.notify_all();
}

void Scheduler::after(std::int64_t delayMs, std::function<void()> task) {
  at(clock_.nowMs() + delayMs, std::move(task));
}

std::optional<std::int64_t> Scheduler::nextDue() {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return std::nullopt;
  return tasks_.begin()->first;
}

void Scheduler::runDue() {
  std::lock_guard one(running_);
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || tasks_.empty() || tasks_.begin()->first > clock_.nowMs()) return;
      task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
    }
    try {
      task();
    } catch (...) {
      // The task's own business (see at()).
    }
  }
}

void Scheduler::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      std::int64_t wait = kLongestWaitMs;
      if (!tasks_.empty()) wait = std::clamp<std::int64_t>(tasks_.begin()->first - clock_.nowMs(), 0, kLongestWaitMs);
      if (wait > 0) wake_.wait_for(lock, std::chrono::milliseconds(wait));
      if (stopping_) break;
      lock.unlock();
      runDue();
      lock.lock();
    }
  });
}

}  // namespace lorva
