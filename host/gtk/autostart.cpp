// Start at login as an XDG autostart entry that launches this executable with "--minimized".
#include "host/gtk/gtk_parts.h"

#include "engine/core/errors.h"
#include "host/shell.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace lorva::host {
namespace {

constexpr const char* kFailed = "Não foi possível mudar a inicialização com o sistema.";

// g_build_filename returns newly allocated memory, so the path is copied into a std::string and
// then freed.
std::string entryPath() {
  gchar* path = g_build_filename(g_get_user_config_dir(), "autostart", "br.quedal.lorva.desktop", nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

}  // namespace

void setAutostartEntry(bool enabled) {
  std::string path = entryPath();
  if (!enabled) {
    // Removing an entry that is already gone is not an error: only a failed removal that leaves
    // the file in place throws.
    if (g_remove(path.c_str()) != 0 && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) throw UserError(kFailed);
    return;
  }
  std::string exe = executablePath();
  gchar* dir = g_path_get_dirname(path.c_str());
  // g_mkdir_with_parents also returns 0 when the autostart directory already exists, so `made` is
  // false only on a real failure.
  bool made = g_mkdir_with_parents(dir, 0700) == 0;
  g_free(dir);
  std::string text = autostartEntry(exe);
  // An empty executable path, an autostart directory that could not be created and a failed write
  // all end in the same user-facing error.
  if (exe.empty() || !made ||
      !g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr)) {
    throw UserError(kFailed);
  }
}

bool autostartEntryPresent() { return g_file_test(entryPath().c_str(), G_FILE_TEST_EXISTS); }

}  // namespace lorva::host
