#include "server/memory_release.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>

namespace lorva::server {

void releaseFreedMemory() {
  // Looked up rather than linked: the allocator is the program's choice (sanitizer builds bring their own).
  using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
  static const auto mallctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
  if (!mallctl) {
    malloc_trim(0);
    return;
  }
  // This thread's cache first, then the dirty pages of every arena (4096 is MALLCTL_ARENAS_ALL).
  mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

}  // namespace lorva::server
