/*
 * Writes trace lines to stderr behind an environment switch read only once; a mutex keeps lines
 * from different threads whole.
 */
#include "host/trace.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

namespace lorva::host {

bool tracing() {
  static const bool on = [] {
    const char* value = std::getenv("LORVA_HOST_TRACE");
    // Only exactly "1" enables tracing.
    return value && std::strcmp(value, "1") == 0;
  }();
  return on;
}

void trace(std::string_view line) {
  if (!tracing()) return;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cerr << "lorva-host: " << line << std::endl;
}

}  // namespace lorva::host
