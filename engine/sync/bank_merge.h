// The merge of bank data when a remote document replaces this device's: bank imports made here since
// the last upload are kept, pending charges the bank dropped here stay dropped, the fresher bank
// figures of each institution win. Pure; any thread.
#pragma once

#include "engine/core/json.h"

#include <string>
#include <vector>

namespace lorva::sync {

// Merges `local` into `remote` (both normalised documents) given this device's gone-since-sync list.
// Returns whether anything was added or changed beyond the dismissed and gone lists.
bool mergeBankData(const json::value& local, json::value& remote, const std::vector<std::string>& goneSinceSync);

}  // namespace lorva::sync
