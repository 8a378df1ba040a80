#include "engine/platform/database.h"

#include "engine/platform/private_folder.h"
#include "engine/platform/sqlite_statement.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace lorva {

std::unique_ptr<Database> Database::open(const std::string& dir) {
  ensurePrivateDirectory(dir);
  std::string path = (std::filesystem::path(dir) / "lorva.db").string();
  // Created owner-only: the umask may be looser than we want for financial data.
  mode_t old = ::umask(077);
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  ::umask(old);
  // A handle may come back even when opening fails. The message is built while the handle is still
  // open, and closing a null handle does nothing.
  if (rc != SQLITE_OK) {
    auto err = sqliteFailure(db, "não foi possível abrir " + path);
    sqlite3_close(db);
    throw err;
  }
  ::chmod(path.c_str(), 0600);
  // A locked file is retried for up to 5000 ms before a statement reports it busy.
  sqlite3_busy_timeout(db, 5000);
  const char* schema =
      // Set before the first table exists; larger pages read a large document with less work per row.
      "PRAGMA page_size=16384;"
      "PRAGMA journal_mode=WAL;"
      // An acknowledged edit must survive a power cut too, not only a crash of the program.
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value);"
      "CREATE TABLE IF NOT EXISTS local(key TEXT PRIMARY KEY, value);"
      "CREATE TABLE IF NOT EXISTS blobs(id TEXT PRIMARY KEY, bytes BLOB);";
  char* msg = nullptr;
  if (sqlite3_exec(db, schema, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string reason = msg ? msg : "erro desconhecido";
    sqlite3_free(msg);
    sqlite3_close(db);
    throw std::runtime_error("não foi possível preparar " + path + ": " + reason);
  }
  // The WAL and shared-memory files exist only once the journal mode is set, so they are narrowed
  // after the schema runs.
  for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
  return std::unique_ptr<Database>(new Database(db, path));
}

Database::~Database() { sqlite3_close(db_); }

std::optional<std::string> Database::read(const char* sql, std::string_view key) {
  SqliteStatement stmt(db_, sql, "leitura");
  stmt.bind(1, key);
  if (!stmt.step()) return std::nullopt;
  return std::string(stmt.text(0));
}

// A null value binds only the key, as the DELETE statements need.
void Database::exec(const char* sql, std::string_view key, const std::string_view* value) {
  SqliteStatement stmt(db_, sql, "gravação");
  stmt.bind(1, key);
  if (value) stmt.bind(2, *value);
  stmt.run();
}

void Database::execText(const char* sql, const char* what) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string reason = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    throw std::runtime_error(std::string(what) + ": " + reason);
  }
}

void Database::beginRead() { execText("BEGIN", "leitura"); }
void Database::beginWrite() { execText("BEGIN IMMEDIATE", "gravação"); }

// A failed COMMIT can leave the transaction open, so it is rolled back before the error goes on,
// and no transaction stays open.
void Database::commit() {
  try {
    execText("COMMIT", "gravação");
  } catch (...) {
    rollback();
    throw;
  }
}

void Database::rollback() {
  // Does nothing outside a transaction and ignores errors, so rollback never throws.
  if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// SQLite is in autocommit mode exactly when no transaction is open.
bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::int64_t Database::totalChanges() { return sqlite3_total_changes64(db_); }

int Database::userVersion() {
  SqliteStatement stmt(db_, "PRAGMA user_version", "leitura");
  return stmt.step() ? static_cast<int>(stmt.integer(0)) : 0;
}

void Database::setUserVersion(int version) {
  execText(("PRAGMA user_version = " + std::to_string(version)).c_str(), "gravação");
}

std::int64_t Database::dataVersion() {
  SqliteStatement stmt(db_, "PRAGMA data_version", "leitura");
  return stmt.step() ? stmt.integer(0) : -1;
}

std::optional<std::string> Database::readKv(std::string_view key) {
  return read("SELECT value FROM kv WHERE key = ?1", key);
}
void Database::writeKv(std::string_view key, std::string_view value) {
  // An upsert: a second write to the same key replaces the value instead of failing on the primary
  // key.
  exec("INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key, &value);
}
void Database::removeKv(std::string_view key) { exec("DELETE FROM kv WHERE key = ?1", key, nullptr); }
std::optional<std::string> Database::readLocal(std::string_view key) {
  return read("SELECT value FROM local WHERE key = ?1", key);
}
void Database::writeLocal(std::string_view key, std::string_view value) {
  exec("INSERT INTO local(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key,
       &value);
}
void Database::removeLocal(std::string_view key) { exec("DELETE FROM local WHERE key = ?1", key, nullptr); }
std::optional<std::string> Database::readBlob(std::string_view id) {
  return read("SELECT bytes FROM blobs WHERE id = ?1", id);
}
void Database::writeBlob(std::string_view id, std::string_view bytes) {
  SqliteStatement stmt(
      db_, "INSERT INTO blobs(id, bytes) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET bytes = excluded.bytes",
      "gravação");
  // Bound as a blob, so the bytes are stored as they are rather than as text.
  stmt.bind(1, id).bindBlob(2, bytes).run();
}
void Database::removeBlob(std::string_view id) { exec("DELETE FROM blobs WHERE id = ?1", id, nullptr); }

}  // namespace lorva
