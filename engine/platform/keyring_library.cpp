/*
 * Loads libsecret and GLib once and resolves the keyring functions into a KeyringLibrary shared by
 * every caller.
 */
#include "engine/platform/keyring_library.h"

#include "engine/platform/shared_library.h"

namespace lorva {

const KeyringLibrary& keyringLibrary() {
  static const KeyringLibrary loaded = [] {
    // These libraries are function-local statics, so they stay loaded for the life of the program
    // and the resolved pointers stay valid. Their initialisation is thread-safe, and if it throws,
    // a later call tries again.
    static const SharedLibrary secret("libsecret-1.so.0");
    static const SharedLibrary glib("libglib-2.0.so.0");
    return KeyringLibrary{
        secret.function<decltype(&secret_password_lookup_sync)>("secret_password_lookup_sync"),
        secret.function<decltype(&secret_password_store_sync)>("secret_password_store_sync"),
        secret.function<decltype(&secret_password_clear_sync)>("secret_password_clear_sync"),
        secret.function<decltype(&secret_password_free)>("secret_password_free"),
        glib.function<decltype(&g_error_free)>("g_error_free"),
    };
  }();
  return loaded;
}

}  // namespace lorva
