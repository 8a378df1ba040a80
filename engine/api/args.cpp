#include "engine/api/args.h"

#include "engine/core/errors.h"

#include <cctype>
#include <cmath>

namespace lorva::api {
namespace {

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

[[noreturn]] void bad(std::string_view name, std::string_view what) {
  throw UserError("O parâmetro " + quoted(name) + " " + std::string(what) + ".", std::string(name));
}

bool digitsAt(std::string_view s, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

}  // namespace

bool isMonthKey(std::string_view s) {
  if (s.size() != 7 || s[4] != '-' || !digitsAt(s, 0, 4) || !digitsAt(s, 5, 2)) return false;
  int m = (s[5] - '0') * 10 + (s[6] - '0');
  return m >= 1 && m <= 12;
}

bool isIsoDate(std::string_view s) {
  if (s.size() != 10 || s[7] != '-' || !isMonthKey(s.substr(0, 7)) || !digitsAt(s, 8, 2)) return false;
  int y = std::stoi(std::string(s.substr(0, 4)));
  int m = (s[5] - '0') * 10 + (s[6] - '0');
  int d = (s[8] - '0') * 10 + (s[9] - '0');
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = m == 2 && leap ? 29 : lengths[m - 1];
  return d >= 1 && d <= max;
}

const json::value& argValue(const json::object& args, std::string_view name) {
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
  if (!json::isNumber(v) || !std::isfinite(json::toNumber(v))) bad(name, "deve ser um número");
  return json::toNumber(v);
}

std::optional<double> optNumber(const json::object& args, std::string_view name) {
  const json::value* v = args.if_contains(name);
  if (!v || v->is_null()) return std::nullopt;
  return argNumber(args, name);
}

bool optBool(const json::object& args, std::string_view name, bool def) {
  const json::value* v = args.if_contains(name);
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
  if (!isMonthKey(s)) bad(name, "deve ser um mês no formato AAAA-MM");
  return s;
}

std::string argDate(const json::object& args, std::string_view name) {
  std::string s = argText(args, name);
  if (!isIsoDate(s)) bad(name, "deve ser uma data no formato AAAA-MM-DD");
  return s;
}

}  // namespace lorva::api
