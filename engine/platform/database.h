// The one SQLite file of a device, lorva.db: the data document as rows (see document_tables.h), table
// `local` the device-local "lorva:…" keys, table `blobs` attachment bytes; table `kv` is the older layout
// of the document, read once to migrate it. WAL journal, every commit durable (synchronous FULL),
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
  void removeKv(std::string_view key);
  std::optional<std::string> readLocal(std::string_view key);
  void writeLocal(std::string_view key, std::string_view value);
  void removeLocal(std::string_view key);
  std::optional<std::string> readBlob(std::string_view id);
  void writeBlob(std::string_view id, std::string_view bytes);
  void removeBlob(std::string_view id);

  // One transaction at a time. beginWrite takes the file's write lock at once, waiting up to five
  // seconds for another process to let it go; beginRead sees one consistent state until it ends.
  // Both throw std::runtime_error when the lock or the file fails; commit throws when the commit
  // fails (the transaction is then rolled back). rollback never throws.
  void beginRead();
  void beginWrite();
  void commit();
  void rollback();
  bool inTransaction() const;

  // Rows inserted, changed or deleted through this connection since it opened.
  std::int64_t totalChanges();

  // PRAGMA user_version: the layout of the file.
  int userVersion();
  void setUserVersion(int version);

  // SQLite's data_version: it changes when another connection commits, never for this one's own writes.
  std::int64_t dataVersion();

  const std::string& path() const { return path_; }
  // For the platform's own SQLite modules.
  sqlite3* handle() { return db_; }

 private:
  explicit Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  std::optional<std::string> read(const char* sql, std::string_view key);
  void exec(const char* sql, std::string_view key, const std::string_view* value);
  void execText(const char* sql, const char* what);
  sqlite3* db_;
  std::string path_;
};

}  // namespace lorva
