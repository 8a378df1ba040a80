// The one SQLite file of a device, lorva.db: table `kv` holds "lorva:data" (the document's envelope
// text), table `local` the device-local "lorva:…" keys, table `blobs` attachment bytes. WAL journal,
// owner-only permissions. Not safe to share between threads: the store thread owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace lorva {

class Database {
 public:
  // Opens (creating when missing) `dir`/lorva.db; the directory is created owner-only.
  // Throws std::runtime_error with SQLite's reason when the file cannot be opened or read.
  static std::unique_ptr<Database> open(const std::string& dir);
  ~Database();

  // Throw std::runtime_error on a storage failure (disk full, file removed, …).
  std::optional<std::string> readKv(std::string_view key);
  void writeKv(std::string_view key, std::string_view value);
  std::optional<std::string> readLocal(std::string_view key);
  void writeLocal(std::string_view key, std::string_view value);
  void removeLocal(std::string_view key);
  std::optional<std::string> readBlob(std::string_view id);
  void writeBlob(std::string_view id, std::string_view bytes);
  void removeBlob(std::string_view id);

  // SQLite's data_version: it changes when another connection commits, never for this one's own writes.
  std::int64_t dataVersion();

  const std::string& path() const { return path_; }

 private:
  explicit Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  std::optional<std::string> read(const char* sql, std::string_view key);
  void exec(const char* sql, std::string_view key, const std::string_view* value);
  sqlite3* db_;
  std::string path_;
};

}  // namespace lorva
