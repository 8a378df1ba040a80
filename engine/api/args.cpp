/*
 * Reads an operation's JSON arguments: each reader returns the named member with the wanted type
 * or throws UserError "O parâmetro \"name\" …", which also carries the parameter's name. The arg
 * readers require the member to be present; the opt readers treat a missing or null member as
 * absent. argMonth and argDate also check the text's format.
 */
#include "engine/api/args.h"

#include "engine/core/dates.h"
#include "engine/core/errors.h"

#include <cmath>

namespace lorva::api {
namespace {

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Marked noreturn, so each reader can use it as a guard and then return the value without any
// other path.
[[noreturn]] void bad(std::string_view name, std::string_view what) {
  throw UserError("O parâmetro " + quoted(name) + " " + std::string(what) + ".", std::string(name));
}

}  // namespace

const json::value& argValue(const json::object& args, std::string_view name) {
  // A member that is present but null still counts as present here, so argText on null reports
  // "deve ser um texto".
  const json::value* v = args.if_contains(name);
  if (!v) bad(name, "é obrigatório");
  return *v;
}

std::string argText(const json::object& args, std::string_view name) {
  const json::value& v = argValue(args, name);
  if (!v.is_string()) bad(name, "deve ser um texto");
  return std::string(v.get_string());
}

std::optional<std::string> optText(const json::object& args, std::string_view name) {
  const json::value* v = args.if_contains(name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) bad(name, "deve ser um texto");
  return std::string(v->get_string());
}

double argNumber(const json::object& args, std::string_view name) {
  const json::value& v = argValue(args, name);
  // NaN and infinities are refused as well, so every number returned is finite.
  if (!json::isNumber(v) || !std::isfinite(json::toNumber(v))) bad(name, "deve ser um número");
  return json::toNumber(v);
}

std::optional<double> optNumber(const json::object& args, std::string_view name) {
  const json::value* v = args.if_contains(name);
  if (!v || v->is_null()) return std::nullopt;
  // Delegates to argNumber, so a value that is present but wrong gets the same message as in the
  // required case.
  return argNumber(args, name);
}

bool optBool(const json::object& args, std::string_view name, bool def) {
  const json::value* v = args.if_contains(name);
  // A missing or null member gives `def`; any other non-boolean is refused rather than converted.
  if (!v || v->is_null()) return def;
  if (!v->is_bool()) bad(name, "deve ser verdadeiro ou falso");
  return v->get_bool();
}

const json::object& argObject(const json::object& args, std::string_view name) {
  const json::value& v = argValue(args, name);
  if (!v.is_object()) bad(name, "deve ser um objeto");
  return v.get_object();
}

const json::array& argArray(const json::object& args, std::string_view name) {
  const json::value& v = argValue(args, name);
  if (!v.is_array()) bad(name, "deve ser uma lista");
  return v.get_array();
}

std::string argMonth(const json::object& args, std::string_view name) {
  std::string s = argText(args, name);
  // Accepts only what isMonthText accepts, such as "2026-12"; the text is returned as it was
  // given.
  if (!isMonthText(s)) bad(name, "deve ser um mês no formato AAAA-MM");
  return s;
}

std::string argDate(const json::object& args, std::string_view name) {
  std::string s = argText(args, name);
  if (!isDateText(s)) bad(name, "deve ser uma data no formato AAAA-MM-DD");
  return s;
}

}  // namespace lorva::api
