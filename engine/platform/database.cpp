#include "engine/platform/database.h"

#include "engine/platform/private_folder.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace lorva {
namespace {

std::runtime_error failure(sqlite3* db, const std::string& what) {
  return std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "sem memória"));
}

}  // namespace

std::unique_ptr<Database> Database::open(const std::string& dir) {
  ensurePrivateDirectory(dir);
  std::string path = (std::filesystem::path(dir) / "lorva.db").string();
  // Created owner-only: the umask may be looser than we want for financial data.
  mode_t old = ::umask(077);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  ::umask(old);
  if (rc != SQLITE_OK) {
    auto err = failure(db, "não foi possível abrir " + path);
    sqlite3_close(db);
    throw err;
  }
  ::chmod(path.c_str(), 0600);
  sqlite3_busy_timeout(db, 5000);
  const char* schema =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=NORMAL;"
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
  for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
  return std::unique_ptr<Database>(new Database(db, path));
}

Database::~Database() { sqlite3_close(db_); }

std::optional<std::string> Database::read(const char* sql, std::string_view key) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) throw failure(db_, "leitura");
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(stmt);
  std::optional<std::string> out;
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
      const void* data = sqlite3_column_blob(stmt, 0);
      int size = sqlite3_column_bytes(stmt, 0);
      out = std::string(static_cast<const char*>(data ? data : ""), static_cast<size_t>(size));
    } else {
      out = std::string();
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw failure(db_, "leitura");
  return out;
}

void Database::exec(const char* sql, std::string_view key, const std::string_view* value) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) throw failure(db_, "gravação");
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (value) sqlite3_bind_text(stmt, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw failure(db_, "gravação");
}

std::int64_t Database::dataVersion() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK) throw failure(db_, "leitura");
  std::int64_t version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return version;
}

std::optional<std::string> Database::readKv(std::string_view key) {
  return read("SELECT value FROM kv WHERE key = ?1", key);
}
void Database::writeKv(std::string_view key, std::string_view value) {
  exec("INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key, &value);
}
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
  sqlite3_stmt* stmt = nullptr;
  const char* sql = "INSERT INTO blobs(id, bytes) VALUES(?1, ?2) ON CONFLICT(id) DO UPDATE SET bytes = excluded.bytes";
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) throw failure(db_, "gravação");
  sqlite3_bind_text(stmt, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw failure(db_, "gravação");
}
void Database::removeBlob(std::string_view id) { exec("DELETE FROM blobs WHERE id = ?1", id, nullptr); }

}  // namespace lorva
