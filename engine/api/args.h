// Reading an operation's named arguments. Each reader either returns a valid value or throws UserError
// with a Portuguese message naming the argument (its `field`), so a bad call changes nothing.
#pragma once

#include "engine/core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace lorva::api {

const json::value& argValue(const json::object& args, std::string_view name);  // present (may be null)
std::string argText(const json::object& args, std::string_view name);
std::optional<std::string> optText(const json::object& args, std::string_view name);
double argNumber(const json::object& args, std::string_view name);  // a finite number
std::optional<double> optNumber(const json::object& args, std::string_view name);
bool optBool(const json::object& args, std::string_view name, bool def);
const json::object& argObject(const json::object& args, std::string_view name);
const json::array& argArray(const json::object& args, std::string_view name);
std::string argMonth(const json::object& args, std::string_view name);  // "YYYY-MM"
std::string argDate(const json::object& args, std::string_view name);   // "YYYY-MM-DD", a real day

}  // namespace lorva::api
