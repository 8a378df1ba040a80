/*
 * Wraps one sqlite3_stmt. The constructor prepares the statement or throws, and the bind calls
 * return *this so they can be chained. step() moves from row to row, and run() is step() followed
 * by reset(). Failures join `what` with sqlite3_errmsg through sqliteFailure.
 */
#include "engine/platform/sqlite_statement.h"

#include <sqlite3.h>

namespace lorva {

std::runtime_error sqliteFailure(sqlite3* db, const std::string& what) {
  // With no connection there is no error message to read, so a fixed reason is used.
  return std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "sem memória"));
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql, const char* what, bool persistent)
    : db_(db), what_(what) {
  unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
  // A length of -1 makes SQLite read `sql` up to its terminating null character.
  if (sqlite3_prepare_v3(db, sql, -1, flags, &stmt_, nullptr) != SQLITE_OK) throw sqliteFailure(db, what);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_STATIC makes SQLite keep the caller's pointer without copying it, which is why bound
  // text must outlive step().
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t number) {
  sqlite3_bind_int64(stmt_, index, number);
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool SqliteStatement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message is taken before sqlite3_reset, so the step's reason is what is reported. Reset
  // rewinds the statement so it can run again, but the bindings are kept.
  std::runtime_error failure = sqliteFailure(db_, what_);
  sqlite3_reset(stmt_);
  throw failure;
}

void SqliteStatement::run() {
  // Whether a row came back is ignored. If step() throws, reset() is skipped and the bindings
  // stay.
  step();
  reset();
}

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string_view SqliteStatement::text(int column) const {
  // Read as a blob so text and blob columns both return their exact bytes, embedded nulls
  // included. A NULL column gives an empty view.
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string_view();
}

}  // namespace lorva
