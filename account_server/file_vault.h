// The bytes of the account file store on disk: "{data}/files/{account id}/{version}", one file per
// stored version, written whole and synced before the index points at it, so a crash leaves either the
// old or the new version whole. The names on disk are the service's own (account ids and random
// versions); the names people choose live only in the index. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lorva::account {

// A name the store accepts: 1 to 200 characters of letters, digits, ".", "_" and "-", not starting
// with "." (the client's document "dados.json" and attachments "anexos_{id}.bin").
bool isValidFileName(const std::string& name);

class FileVault {
 public:
  // `root` is created owner-only when missing.
  explicit FileVault(std::string root);

  // A fresh random version id (32 hex characters).
  static std::string newVersion();
  // Writes `bytes` as `version` of the account's files and syncs it. Throws std::runtime_error.
  void write(std::int64_t userId, const std::string& version, const std::string& bytes) const;
  // The bytes of `version`, or nothing when that version is gone (replaced meanwhile).
  std::optional<std::string> read(std::int64_t userId, const std::string& version) const;
  // Removes a version; a missing one is fine.
  void remove(std::int64_t userId, const std::string& version) const;
  // Removes the account's folder and everything in it.
  void removeAll(std::int64_t userId) const;

 private:
  std::string folder(std::int64_t userId) const;
  std::string root_;
};

}  // namespace lorva::account
