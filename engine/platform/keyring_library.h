// libsecret's password functions, loaded only when a session bus is there to ask: without a desktop
// session the program never loads libsecret and GLib.
#pragma once

#include <libsecret/secret.h>

namespace lorva {

struct KeyringLibrary {
  decltype(&secret_password_lookup_sync) lookup_sync;
  decltype(&secret_password_store_sync) store_sync;
  decltype(&secret_password_clear_sync) clear_sync;
  decltype(&secret_password_free) password_free;
  decltype(&g_error_free) error_free;
};

// Loaded once, on first use, from any thread; throws LibraryMissing when the system has no libsecret.
const KeyringLibrary& keyringLibrary();

}  // namespace lorva
