/*
 * Decides whether a bare `lorva` should become the desktop program, and execs `lorva-desktop`,
 * found beside this executable's resolved path through /proc/self/exe.
 */
#include "cli/desktop_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace lorva::cli {
namespace {

constexpr const char* kMinimized = "--minimized";
constexpr const char* kDesktopProgram = "lorva-desktop";

// A variable that is set but empty counts as absent, so DISPLAY="" gives no desktop.
bool present(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

bool wantsDesktop(int argc, char** argv) {
  // Any argument other than "--minimized" means no desktop; with no arguments the loop passes and
  // only the display decides.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kMinimized) != 0) return false;
  }
  return present("DISPLAY") || present("WAYLAND_DISPLAY");
}

std::string execDesktop(char** argv) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "não foi possível localizar o programa: " + ec.message();
  std::string desktop = (self.parent_path() / kDesktopProgram).string();
  ::execv(desktop.c_str(), argv);
  return "não foi possível abrir " + desktop + ": " + std::strerror(errno);
}

}  // namespace lorva::cli
