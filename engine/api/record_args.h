// Record arguments: an operation's `card`, `bill`, `purchase`, `institution` … may be the record itself
// or its id, looked up in the engine's document. Run on the store thread (they read the document).
#pragma once

#include "engine/core/json.h"

#include <optional>
#include <string_view>

namespace lorva {
class Engine;
}

namespace lorva::api {

// The record (an object, or the record of `collection` with that id); throws UserError when it is
// missing, of another type, or no record has that id.
json::value argRecord(Engine& engine, const json::object& args, std::string_view name, std::string_view collection);
// The same, with nothing for an absent or null argument.
std::optional<json::value> optRecord(Engine& engine, const json::object& args, std::string_view name,
                                     std::string_view collection);
// The `categories` argument when given, else the document's own categories.
const json::array& categoriesArg(Engine& engine, const json::object& args);

}  // namespace lorva::api
