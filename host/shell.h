// The shell's own rules, the same on every desktop: the two process-wide flags, the reveal routine,
// what a close request does, which links leave for the system, and whether this is an installed build.
// A Shell is shared between threads only through its flags (lock-free atomics); the window routines
// run on the interface thread.
#pragma once

#include "host/platform.h"

#include <atomic>
#include <string>
#include <string_view>

namespace lorva::host {

class Shell {
 public:
  // `platform` must outlive the shell.
  explicit Shell(Platform& platform) : platform_(platform) {}

  // Reveals the main window: maximizes it only on the very first reveal of the process, then shows,
  // un-minimizes and focuses it. Does nothing without a window. Interface thread.
  void reveal();

  // A close request on the main window. Returns true when the window may close (keep-in-tray off:
  // the program ends); otherwise emits "went-to-tray" to the face, hides the window and returns false.
  // Interface thread.
  bool closeRequested();

  // The keep-in-tray flag (true at start). Any thread.
  void setKeepInTray(bool enabled) { keepInTray_.store(enabled); }
  bool keepInTray() const { return keepInTray_.load(); }

  Platform& platform() { return platform_; }

 private:
  Platform& platform_;
  std::atomic<bool> keepInTray_{true};
  std::atomic<bool> revealedOnce_{false};
};

// True when a link to `uri` goes to the system's handler: schemes http, https, mailto and tel, in any
// letter case. Everything else never leaves the program.
bool opensWithSystem(std::string_view uri);

// Whether the executable in `exeDir` is an installed build: false when it runs from the build tree
// (the build tool's CMakeCache.txt lies beside it), true otherwise.
bool installedBuild(const std::string& exeDir);

// The folder of the running executable ("" when it cannot be told).
std::string executableDir();
std::string executablePath();

// The start-at-login entry (an XDG desktop entry) that launches `exePath` with "--minimized".
// The path is quoted and escaped as desktop entries require.
std::string autostartEntry(const std::string& exePath);

}  // namespace lorva::host
