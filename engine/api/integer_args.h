// Whole-number arguments of operations (counts, offsets, years). Each reader returns a value within
// [min, max] or throws UserError with a Portuguese message naming the argument, so a bad call changes
// nothing.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/json.h"

namespace lorva::api {

// A required whole number in [min, max] (JSON 3 and 3.0 both count; 3.5 does not).
int argInteger(const json::object& args, std::string_view name, int min, int max);
// Same, or nothing when the argument is absent or null.
std::optional<int> optInteger(const json::object& args, std::string_view name, int min, int max);

}  // namespace lorva::api
