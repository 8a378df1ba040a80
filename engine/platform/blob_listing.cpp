/*
 * Reads the blobs table by id only, either as a sorted list of every id or as whether one id has a
 * row, without loading the stored bytes.
 */
#include "engine/platform/blob_listing.h"

#include "engine/platform/sqlite_statement.h"

namespace lorva {

std::vector<std::string> listBlobIds(Database& db) {
  SqliteStatement stmt(db.handle(), "SELECT id FROM blobs ORDER BY id", "Lista de anexos");
  std::vector<std::string> out;
  while (stmt.step()) out.emplace_back(stmt.text(0));
  return out;
}

bool hasBlob(Database& db, std::string_view id) {
  SqliteStatement stmt(db.handle(), "SELECT 1 FROM blobs WHERE id = ?1", "Lista de anexos");
  stmt.bind(1, id);
  return stmt.step();
}

}  // namespace lorva
