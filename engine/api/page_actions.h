// What the planning pages' actions share: the stored record an action starts from, the undo entry
// that puts it back, and the answer the face shows ({toast {text, tone}, undo}). Store thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/api/undo_tokens.h"
#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::api {

// The stored record of the collection with that id; throws UserError "Registro não encontrado." (field
// `field`) when there is none.
json::object storedRecord(Engine& engine, std::string_view collection, std::string_view id, std::string_view field);

// The record as it is now (null when absent), for an undo entry.
RecordBefore recordBefore(Engine& engine, std::string_view collection, std::string_view id);

// {toast: {text, tone}} plus `undo` (a token for the entry) when one is given.
json::value actionAnswer(Engine& engine, std::string text, std::string_view tone,
                         std::optional<UndoEntry> undo = std::nullopt);

// The `month` argument when given, else the month the fronts are viewing, else the current month.
std::string viewedMonthArg(Engine& engine, const json::object& args);

// A record argument that must be an object (a draft from a form), else UserError on the field.
const json::object& draftArg(const json::object& args, std::string_view name);

}  // namespace lorva::api
