// A system library opened when first needed rather than at the program's start, so that a command that
// never reaches the network or the keyring does not pay for loading them and everything they pull in.
#pragma once

#include <stdexcept>
#include <string>

namespace lorva {

struct LibraryMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SharedLibrary {
 public:
  // Opens `soname` (e.g. "libcurl.so.4"); throws LibraryMissing naming it when the system lacks it.
  explicit SharedLibrary(const char* soname);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The function `name` as a pointer of type F (declare F with decltype of the library's own header, so
  // the signature cannot drift); throws LibraryMissing when the library lacks it.
  template <class F>
  F function(const char* name) const {
    return reinterpret_cast<F>(address(name));
  }

 private:
  void* address(const char* name) const;

  void* handle_;
  std::string soname_;
};

}  // namespace lorva
