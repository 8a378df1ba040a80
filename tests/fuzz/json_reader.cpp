// The JSON reader over any bytes: json::parse and a reused json::Reader agree (a value or a ParseError,
// nothing else), nesting stays within the limit, and what parsed is written (compact and indented) and
// read back to the same value and the same text.
#include "engine/core/json.h"
#include "tests/fuzz/fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <optional>

using namespace lorva;

namespace {

std::optional<json::value> parsed(std::string_view text, json::Reader* reader) {
  try {
    return reader ? reader->parse(text) : json::parse(text);
  } catch (const json::ParseError&) {
    return std::nullopt;
  }
}

// The value as JSON.stringify leaves it: numbers out of a double's range (read as ±Infinity, as
// JavaScript reads them) are written as null.
json::value asWritten(const json::value& v) {
  if (v.is_double() && !std::isfinite(v.get_double())) return nullptr;
  if (v.is_array()) {
    json::array out;
    for (const auto& e : v.get_array()) out.push_back(asWritten(e));
    return out;
  }
  if (v.is_object()) {
    json::object out;
    for (const auto& kv : v.get_object()) out[kv.key()] = asWritten(kv.value());
    return out;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One reader for the whole run, as a table load reuses it for every row, failed rows included.
  static json::Reader reader;
  std::string_view text = fuzz::textOf(data, size);
  auto once = parsed(text, nullptr);
  auto reused = parsed(text, &reader);
  fuzz::require(once.has_value() == reused.has_value(), "parse e Reader discordam sobre aceitar o texto");
  if (!once) return 0;
  fuzz::require(fuzz::sameValue(*once, *reused), "parse e Reader leem valores diferentes");
  fuzz::require(json::depth(*once) <= json::kMaxDepth, "aninhamento acima do limite aceito");

  json::value expected = asWritten(*once);
  std::string written = json::stringify(*once);
  auto back = parsed(written, nullptr);
  fuzz::require(back.has_value(), "o texto escrito não é lido de volta");
  fuzz::require(fuzz::sameValue(expected, *back), "o texto escrito lê um valor diferente");
  fuzz::require(json::stringify(*back) == written, "escrever o valor relido dá outro texto");

  auto indented = parsed(json::stringify(*once, 2), &reader);
  fuzz::require(indented && fuzz::sameValue(expected, *indented), "o texto indentado lê um valor diferente");
  return 0;
}
