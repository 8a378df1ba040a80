/*
 * Keeps the document in three tables. doc_members holds the top-level members in order, each
 * either with its JSON body or flagged as kept in rows. doc_records holds those rows, one per
 * record, keyed by collection and seq, and doc_meta holds a generation counter. Reads check for
 * their table first and return empty or 0 when it is missing, so a file without this layout reads
 * as having no document. The per-record writes reuse statements prepared once and cached, while
 * the bulk writes prepare their own. The older layout in kv is reached only to read it and remove
 * it.
 */
#include "engine/platform/document_tables.h"

#include <sqlite3.h>

namespace lorva {
namespace {

// Slots of the statement cache; kStatementCount sizes it.
enum Statement { kInsertRow, kUpdateRow, kDeleteRow, kUpdateMember, kSetGeneration, kStatementCount };

bool tableExists(Database& db, const char* name) {
  SqliteStatement stmt(db.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", "leitura");
  stmt.bind(1, std::string_view(name));
  return stmt.step();
}

}  // namespace

DocumentTables::DocumentTables(Database& db) : db_(db), statements_(kStatementCount) {}
DocumentTables::~DocumentTables() = default;

SqliteStatement& DocumentTables::statement(int which, const char* sql) {
  auto& slot = statements_[static_cast<size_t>(which)];
  // Prepared on the first call for a slot and kept. Later calls ignore `sql`, so each slot must
  // always be used with the same text.
  if (!slot) slot = std::make_unique<SqliteStatement>(db_.handle(), sql, "gravação", true);
  return *slot;
}

void DocumentTables::create() {
  const char* schema =
      "CREATE TABLE IF NOT EXISTS doc_members(pos INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
      " in_rows INTEGER NOT NULL, body TEXT);"
      "CREATE TABLE IF NOT EXISTS doc_records(collection TEXT NOT NULL, seq INTEGER NOT NULL, body TEXT NOT NULL,"
      " PRIMARY KEY(collection, seq)) WITHOUT ROWID;"
      "CREATE TABLE IF NOT EXISTS doc_meta(key TEXT PRIMARY KEY, value);";
  char* msg = nullptr;
  if (sqlite3_exec(db_.handle(), schema, nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string reason = msg ? msg : "erro desconhecido";
    sqlite3_free(msg);
    throw std::runtime_error("gravação: " + reason);
  }
  // Marked only after all three tables were made without error.
  db_.setUserVersion(kSchemaVersion);
}

std::int64_t DocumentTables::generation() {
  // 0 when the table or the row is missing, so a new file starts at generation 0.
  if (!tableExists(db_, "doc_meta")) return 0;
  SqliteStatement stmt(db_.handle(), "SELECT value FROM doc_meta WHERE key = 'generation'", "leitura");
  return stmt.step() ? stmt.integer(0) : 0;
}

void DocumentTables::setGeneration(std::int64_t generation) {
  statement(kSetGeneration,
            "INSERT INTO doc_meta(key, value) VALUES('generation', ?1)"
            " ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .bind(1, generation)
      .run();
}

std::vector<DocumentTables::Member> DocumentTables::members() {
  std::vector<Member> out;
  // A file without the layout has no members, not an error.
  if (!tableExists(db_, "doc_members")) return out;
  SqliteStatement stmt(db_.handle(), "SELECT name, in_rows, body FROM doc_members ORDER BY pos", "leitura");
  while (stmt.step()) out.push_back({std::string(stmt.text(0)), stmt.integer(1) != 0, std::string(stmt.text(2))});
  return out;
}

void DocumentTables::forEachRow(std::string_view collection,
                                const std::function<void(std::int64_t, std::string_view)>& fn) {
  // Ascending seq returns the collection's records in their stored order.
  SqliteStatement stmt(db_.handle(), "SELECT seq, body FROM doc_records WHERE collection = ?1 ORDER BY seq", "leitura");
  stmt.bind(1, collection);
  while (stmt.step()) fn(stmt.integer(0), stmt.text(1));
}

void DocumentTables::replaceMembers(const std::vector<Member>& members) {
  // The whole list is replaced, so positions always run 0, 1, 2… in the vector's order.
  SqliteStatement clear(db_.handle(), "DELETE FROM doc_members", "gravação");
  clear.run();
  SqliteStatement insert(db_.handle(), "INSERT INTO doc_members(pos, name, in_rows, body) VALUES(?1, ?2, ?3, ?4)",
                         "gravação");
  std::int64_t pos = 0;
  for (const auto& m : members) {
    // All four parameters are bound on every pass, so nothing carries over from the previous
    // member.
    insert.bind(1, pos++).bind(2, std::string_view(m.name)).bind(3, std::int64_t{m.rows ? 1 : 0});
    // A member kept in rows gets a NULL body. For example, a text member followed by
    // {"transactions", true} stores pos 0 with its text and pos 1 with in_rows 1 and no body.
    if (m.rows) insert.bindNull(4);
    else insert.bind(4, std::string_view(m.body));
    insert.run();
  }
}

void DocumentTables::updateMemberBody(std::string_view name, std::string_view body) {
  statement(kUpdateMember, "UPDATE doc_members SET body = ?2 WHERE name = ?1").bind(1, name).bind(2, body).run();
}

void DocumentTables::insertRow(std::string_view collection, std::int64_t seq, std::string_view body) {
  // The primary key rejects a second row with the same collection and seq.
  statement(kInsertRow, "INSERT INTO doc_records(collection, seq, body) VALUES(?1, ?2, ?3)")
      .bind(1, collection)
      .bind(2, seq)
      .bind(3, body)
      .run();
}

void DocumentTables::updateRow(std::string_view collection, std::int64_t seq, std::string_view body) {
  // An UPDATE that matches no row changes nothing and is not an error in SQL.
  statement(kUpdateRow, "UPDATE doc_records SET body = ?3 WHERE collection = ?1 AND seq = ?2")
      .bind(1, collection)
      .bind(2, seq)
      .bind(3, body)
      .run();
}

void DocumentTables::deleteRow(std::string_view collection, std::int64_t seq) {
  statement(kDeleteRow, "DELETE FROM doc_records WHERE collection = ?1 AND seq = ?2")
      .bind(1, collection)
      .bind(2, seq)
      .run();
}

void DocumentTables::deleteRows(std::string_view collection) {
  SqliteStatement stmt(db_.handle(), "DELETE FROM doc_records WHERE collection = ?1", "gravação");
  stmt.bind(1, collection).run();
}

std::optional<std::string> DocumentTables::legacyText() {
  // Nothing when the kv table or its "lorva:data" row is missing.
  if (!tableExists(db_, "kv")) return std::nullopt;
  return db_.readKv("lorva:data");
}

void DocumentTables::removeLegacyText() {
  if (tableExists(db_, "kv")) db_.removeKv("lorva:data");
}

}  // namespace lorva
