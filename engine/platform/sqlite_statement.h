// A prepared SQLite statement with its bindings and the row it stands on. Errors throw
// std::runtime_error with SQLite's reason after `what`. Used by the platform's SQLite modules only; the
// connection's thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lorva {

class SqliteStatement {
 public:
  // `persistent`: kept and run many times (prepared once for the life of its owner).
  SqliteStatement(sqlite3* db, const char* sql, const char* what, bool persistent = false);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Bindings (1-based), valid until the next reset. Texts and blobs are not copied: they must outlive step().
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bindBlob(int index, std::string_view bytes);
  SqliteStatement& bind(int index, std::int64_t number);
  SqliteStatement& bindNull(int index);

  // True while a row is available; false when done.
  bool step();
  // Runs a statement that returns no row.
  void run();
  // Clears the bindings and rewinds, for the next run.
  void reset();

  std::int64_t integer(int column) const;
  bool isNull(int column) const;
  // Valid until the next step or reset.
  std::string_view text(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  const char* what_;
};

// The reason SQLite gives for the connection's last failure, after `what`.
std::runtime_error sqliteFailure(sqlite3* db, const std::string& what);

}  // namespace lorva
