// One-time repairs run when a document is loaded. Each runs once per document: its name joins the
// done list that becomes settings.repairs. Pure; any thread.
#pragma once

#include "engine/core/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace lorva {

// Applies the repairs not yet in `done` to the transactions (records only) and returns the new done list.
std::vector<std::string> runLoadRepairs(json::array& transactions, std::vector<std::string> done);

// Whether a folded description reads as money put into or taken from savings.
bool isReserveText(std::string_view folded);

}  // namespace lorva
