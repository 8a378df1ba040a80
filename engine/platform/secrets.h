// The device's secrets (tokens, passwords, keys): kept outside the document and the database, in the
// desktop keyring (Secret Service) when one answers, else in an owner-only file beside the database.
// Values never leave the engine: operations may only tell whether a name is stored.
// Not thread-safe: the store thread owns it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorva {

class Secrets {
 public:
  virtual ~Secrets() = default;
  // The value, or nothing when the name is not stored. Throws std::runtime_error when the store fails.
  virtual std::optional<std::string> get(std::string_view name) = 0;
  // Stores the value; an empty value deletes the name. Throws std::runtime_error when the store fails.
  virtual void set(std::string_view name, std::string_view value) = 0;
  // "keyring" or "file", for diagnostics.
  virtual const char* kind() const = 0;
};

// The names in use; any other name is refused by the operations.
const std::vector<std::string>& secretNames();
bool isSecretName(std::string_view name);

// The keyring when a Secret Service answers on the session bus (and LORVA_SECRETS is not "file"),
// else the file `dataDir`/secrets.json.
std::unique_ptr<Secrets> openSecrets(const std::string& dataDir);
std::unique_ptr<Secrets> openFileSecrets(const std::string& path);

}  // namespace lorva
