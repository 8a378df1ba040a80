/*
 * Keeps secrets in the desktop keyring through a keyring library loaded on first use. Each entry
 * is found by two string attributes: the normalized data directory and the secret's name.
 * openSecrets normalizes the directory once. It then asks keyringAnswers whether a real lookup
 * succeeds, and falls back to the owner-only file store when it does not. Every library error
 * passes through fail, which frees the GError and throws std::runtime_error carrying the library's
 * message.
 */
#include "engine/platform/secrets.h"

#include "engine/platform/keyring_library.h"
#include "engine/platform/shared_library.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace lorva {
namespace {

const SecretSchema* schema() {
  // Static, so the pointer handed to every library call stays valid for the program's life. The
  // entry with a null name ends the attribute list, and the trailing zero and null values fill the
  // structure's remaining members.
  static const SecretSchema s = {"br.quedal.lorva.Secret",
                                 SECRET_SCHEMA_NONE,
                                 {{"dir", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// The message is copied into `reason` before error_free, because it points into the error being
// freed.
[[noreturn]] void fail(GError* error) {
  // The reason may name the keyring's state, never a secret.
  std::string reason = error ? error->message : "erro desconhecido";
  if (error) keyringLibrary().error_free(error);
  throw std::runtime_error("o chaveiro do sistema recusou o pedido: " + reason);
}

// Entries are keyed by data directory too, so separate installations on one account never mix.
class KeyringSecrets final : public Secrets {
 public:
  explicit KeyringSecrets(std::string dir) : dir_(std::move(dir)) {}

  std::optional<std::string> get(std::string_view name) override {
    GError* error = nullptr;
    // The name is copied so it ends in a null character, as the variadic attribute list requires.
    std::string n(name);
    // Attributes are passed as name/value pairs ended by nullptr, so only an entry matching both
    // this directory and this name is returned.
    gchar* value =
        keyringLibrary().lookup_sync(schema(), nullptr, &error, "dir", dir_.c_str(), "name", n.c_str(), nullptr);
    // An error is checked before the value, so a failing keyring throws rather than reading as an
    // absent name.
    if (error) fail(error);
    if (!value) return std::nullopt;
    std::string out(value);
    keyringLibrary().password_free(value);
    return out;
  }

  void set(std::string_view name, std::string_view value) override {
    GError* error = nullptr;
    std::string n(name), v(value);
    // An empty value clears the entry instead of storing "", the same rule the file store follows.
    if (v.empty()) {
      keyringLibrary().clear_sync(schema(), nullptr, &error, "dir", dir_.c_str(), "name", n.c_str(), nullptr);
    } else {
      // The label is only what keyring managers display; lookups never use it.
      std::string label = "Lorva: " + n;
      keyringLibrary().store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr, &error, "dir",
                                  dir_.c_str(), "name", n.c_str(), nullptr);
    }
    if (error) fail(error);
  }

  const char* kind() const override { return "keyring"; }

 private:
  std::string dir_;
};

// Checked in order: an explicit "file" mode, then a session bus address, then the library, then a
// live lookup. Any failure picks the file store.
bool keyringAnswers(const std::string& dir) {
  const char* mode = std::getenv("LORVA_SECRETS");
  if (mode && std::string(mode) == "file") return false;
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  try {
    // Called only to find out whether loading throws LibraryMissing.
    keyringLibrary();
  } catch (const LibraryMissing&) {
    return false;
  }
  // A real lookup: connecting to the bus alone succeeds even when no keyring runs behind it.
  GError* error = nullptr;
  gchar* value = keyringLibrary().lookup_sync(schema(), nullptr, &error, "dir", dir.c_str(), "name", "probe", nullptr);
  // "probe" is not among the secret names, but a found value is still freed.
  if (value) keyringLibrary().password_free(value);
  if (error) {
    keyringLibrary().error_free(error);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Secrets> openSecrets(const std::string& dataDir) {
  // Absolute and lexically normal, so the same directory reached by different spellings gives one
  // key. With working directory /w, "a/../data" becomes "/w/data".
  std::string dir = std::filesystem::absolute(dataDir).lexically_normal().string();
  if (keyringAnswers(dir)) return std::make_unique<KeyringSecrets>(dir);
  return openFileSecrets((std::filesystem::path(dir) / "secrets.json").string());
}

}  // namespace lorva
