/*
 * Opens a system library with dlopen and looks up its functions with dlsym. Either failure becomes
 * a LibraryMissing that names the library and, for a lookup, the missing function. The handle is
 * closed when the object is destroyed.
 */
#include "engine/platform/shared_library.h"

#include <dlfcn.h>

namespace lorva {

SharedLibrary::SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)), soname_(soname) {
  if (!handle_) throw LibraryMissing("biblioteca do sistema ausente: " + soname_);
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::address(const char* name) const {
  void* found = dlsym(handle_, name);
  if (!found) throw LibraryMissing("biblioteca do sistema incompleta: " + soname_ + " sem " + name);
  return found;
}

}  // namespace lorva
