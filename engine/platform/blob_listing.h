// The ids of the attachment bytes a device keeps (table `blobs` of lorva.db), for the orphan sweep.
// The database's thread only. Throws std::runtime_error with SQLite's reason on a storage failure.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/database.h"

namespace lorva {

std::vector<std::string> listBlobIds(Database& db);

}  // namespace lorva
