// One `lorva` desktop process for a test: started with tracing on and a private data and config
// folder, its stderr trace lines collected so the test can wait on them; ended (TERM) when destroyed.
// Also the window queries the tests make through the window manager (wmctrl, xprop).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace lorva::testing {

using namespace std::chrono_literals;

class DesktopProgram {
 public:
  // Starts `binary` with `args`; `env` entries are added to (or replace) the test's environment.
  DesktopProgram(const std::string& binary, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env);
  ~DesktopProgram();
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  // True once a trace line containing `text` was written, waiting at most `timeout`.
  bool waitForTrace(const std::string& text, std::chrono::milliseconds timeout = 30s);
  // The exit code once the process ended within `timeout`.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 30s);
  // Everything written to stderr so far (for failure messages).
  std::string output();

 private:
  pid_t pid_ = -1;
  int stderr_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  std::optional<int> exit_;
  std::atomic<bool> stopReading_{false};
  std::thread waiter_;
  std::thread reader_;
};

// The id of the managed (shown) window titled exactly "Lorva", if there is one.
std::optional<std::string> shownLorvaWindow();
// True when the window `id` is maximized in both directions.
bool maximized(const std::string& id);
// Asks the window manager to close the "Lorva" window, as its close button does.
void requestClose();
// Waits (checking every few milliseconds) until `condition` holds, at most `timeout`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 20s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace lorva::testing
