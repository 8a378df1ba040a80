#include "engine/platform/blob_listing.h"

#include "engine/platform/sqlite_statement.h"

namespace lorva {

std::vector<std::string> listBlobIds(Database& db) {
  SqliteStatement stmt(db.handle(), "SELECT id FROM blobs ORDER BY id", "Lista de anexos");
  std::vector<std::string> out;
  while (stmt.step()) out.emplace_back(stmt.text(0));
  return out;
}

}  // namespace lorva
