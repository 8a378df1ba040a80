// The data document as rows of the device database, so that an edit writes only what it changed:
//   doc_members(pos, name, in_rows, body)  every top-level member in order: its JSON text in `body`, or
//                                       when `in_rows` is 1, its elements as rows of doc_records;
//   doc_records(collection, seq, body)  one row per element of such a member, in `seq` order;
//   doc_meta(key, value)                "generation": raised by every write, so that a process can tell
//                                       that another one wrote since it last read.
// This module moves texts only; what they mean belongs to its caller. Schema version 1 (PRAGMA
// user_version); version 0 is the older layout, one envelope text under "lorva:data" in table `kv`.
// Every call runs inside the caller's transaction and throws std::runtime_error when SQLite fails.
// Not thread-safe: the database's thread only.
#pragma once

#include "engine/platform/database.h"
#include "engine/platform/sqlite_statement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorva {

class DocumentTables {
 public:
  static constexpr int kSchemaVersion = 1;

  explicit DocumentTables(Database& db);
  ~DocumentTables();

  // Creates the tables when missing and sets the schema version (write transaction).
  void create();
  // PRAGMA user_version of the file: 0 before the first migration.
  int schemaVersion() { return db_.userVersion(); }
  // 0 when never written.
  std::int64_t generation();
  void setGeneration(std::int64_t generation);

  struct Member {
    std::string name;
    bool rows = false;
    std::string body;  // empty when `rows`
  };
  // The members in their order (empty when nothing is stored).
  std::vector<Member> members();
  // Every row of the collection in `seq` order; `body` is valid only during the call.
  void forEachRow(std::string_view collection, const std::function<void(std::int64_t seq, std::string_view body)>& fn);

  // Replaces the whole member list (names, order, kinds, bodies).
  void replaceMembers(const std::vector<Member>& members);
  void updateMemberBody(std::string_view name, std::string_view body);

  void insertRow(std::string_view collection, std::int64_t seq, std::string_view body);
  void updateRow(std::string_view collection, std::int64_t seq, std::string_view body);
  void deleteRow(std::string_view collection, std::int64_t seq);
  void deleteRows(std::string_view collection);

  // The older layout's text ("lorva:data" in `kv`), and its removal once migrated.
  std::optional<std::string> legacyText();
  void removeLegacyText();

 private:
  SqliteStatement& statement(int which, const char* sql);
  Database& db_;
  std::vector<std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace lorva
