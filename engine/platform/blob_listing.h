// Which attachment bytes a device keeps (table `blobs` of lorva.db): all their ids, for the orphan
// sweep, or whether one is here, for the viewer. The database's thread only. Throws std::runtime_error
// with SQLite's reason on a storage failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/database.h"

namespace lorva {

std::vector<std::string> listBlobIds(Database& db);
// True when the bytes of attachment `id` are kept here (they are not read).
bool hasBlob(Database& db, std::string_view id);

}  // namespace lorva
