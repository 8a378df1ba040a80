// Automatic synchronisation: on load, 15 s after a stamped change, 60 s after a silent change that
// was not uploaded, on focus when the last run started over 60 s ago, and after a failure with a
// back-off from 1 minute doubling to 30 minutes. One run at a time; a request during a run causes
// exactly one more run. Time comes from the engine's clock, so tests drive it in virtual time with
// runDue(); a front calls start() for a thread that does the same in real time.
// Thread-safe: triggers may come from any thread; runDue() must not run on the store thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lorva {
class Engine;
}

namespace lorva::sync {

class SyncScheduler {
 public:
  explicit SyncScheduler(Engine& engine);
  ~SyncScheduler();
  SyncScheduler(const SyncScheduler&) = delete;
  SyncScheduler& operator=(const SyncScheduler&) = delete;

  // The document has loaded ("baixa ao abrir"): a run now when automatic synchronisation is on.
  void onLoaded();
  // The window became visible again.
  void onFocus();
  // The PIN screen was unlocked: a failure message held back while it was shown appears now.
  void onUnlocked();
  // When the next run is due (clock milliseconds), or nothing.
  std::optional<std::int64_t> nextDue();
  // Runs once when a run is due at the clock's now. Returns the run's outcome ("pushed", "conflict",
  // "error", …) or nothing when nothing was due. Never throws.
  std::optional<std::string> runDue();
  // Number of consecutive failures (for status displays and tests).
  int failures();

  // A thread that calls runDue() when runs fall due; stopped by the destructor.
  void start();

 private:
  void onChanged(const std::string& updatedAt, bool bankOrRecords, bool silentPending);
  void request(std::int64_t due);
  bool autoOn();

  Engine& engine_;
  int subscription_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::int64_t> stampDue_, silentDue_, retryDue_, nowDue_;
  std::string lastStampSeen_, lastSynced_, lastError_;
  std::optional<std::string> heldToast_;
  std::int64_t lastStarted_ = -1;
  int failures_ = 0;
  bool running_ = false, again_ = false, stopping_ = false;
  std::thread thread_;
};

}  // namespace lorva::sync
