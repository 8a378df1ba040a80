// Keeps computed view models for the store's current state: one answer per (view, parameters) while
// the document revision, its replacement count and today stay the same, for the life of the engine's
// store. Store thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::views {

// The cached answer for `key` (view name and its parameters), computed by `make` on a miss.
const json::value& cachedView(Engine& engine, const std::string& key, const std::function<json::value()>& make);

}  // namespace lorva::views
