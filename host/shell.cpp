/*
 * Implements the shell's window rules over Platform calls, plus free helpers for link schemes,
 * build detection, the executable's location and the autostart desktop entry. `reveal` and
 * `closeRequested` read the shell's atomic flags, then drive the platform's window calls; the
 * other functions are pure or only touch the file system.
 */
#include "host/shell.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace lorva::host {

void Shell::reveal() {
  if (!platform_.hasWindow()) return;
  // Swapped, not read then written: two reveals racing at start maximize only once.
  if (!revealedOnce_.exchange(true)) platform_.maximizeWindow();
  platform_.showWindow();
  platform_.unminimizeWindow();
  platform_.focusWindow();
}

bool Shell::closeRequested() {
  // With keep-in-tray off, the close is allowed and nothing is sent to the page.
  if (!keepInTray()) return true;
  platform_.emitToPage("went-to-tray", nullptr);
  platform_.hideWindow();
  return false;
}

bool opensWithSystem(std::string_view uri) {
  size_t colon = uri.find(':');
  // Text without a colon has no scheme and never leaves the program.
  if (colon == std::string_view::npos) return false;
  std::string scheme(uri.substr(0, colon));
  // Lowercased so "HTTPS:" matches. Casting to unsigned char keeps high bytes from reaching
  // `tolower` as negative values.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::string_view, 4> allowed{"http", "https", "mailto", "tel"};
  return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end();
}

bool installedBuild(const std::string& exeDir) {
  std::error_code ignored;
  // Errors from `exists` count as "absent", so a failed check reports an installed build.
  return !std::filesystem::exists(std::filesystem::path(exeDir) / "CMakeCache.txt", ignored);
}

std::string executablePath() {
  std::error_code error;
  // Reads the Linux /proc link; on failure the result is "", and `executableDir` is "" too.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string executableDir() {
  std::string path = executablePath();
  return path.empty() ? std::string() : std::filesystem::path(path).parent_path().string();
}

std::string autostartEntry(const std::string& exePath) {
  // Inside a quoted argument a desktop entry escapes " ` $ and \ with a backslash; the key file
  // format then doubles every backslash of the value.
  std::string argument = "\"";
  // Worked example: `/opt/a"b` becomes `"/opt/a\"b"` after the first pass. The second pass doubles
  // each backslash, so the file holds `"/opt/a\\"b"`.
  for (char c : exePath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    argument += c;
  }
  argument += '"';
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Lorva\n"
         "Exec=" +
         value +
         " --minimized\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace lorva::host
