// What the fuzz targets share: a failed property stops the run with a message (libFuzzer keeps the input
// as a finding), and values are compared as JavaScript sees them.
#pragma once

#include "engine/core/json.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace lorva::fuzz {

// Stops the run when `holds` is false: the input that got here is a finding.
inline void require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "propriedade violada: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// Equal as JavaScript would see them after JSON.parse: numbers by their double value whatever the
// stored kind, object members in the same order with equal values.
inline bool sameValue(const json::value& a, const json::value& b) {
  if (json::isNumber(a) || json::isNumber(b)) {
    return json::isNumber(a) && json::isNumber(b) && json::toNumber(a) == json::toNumber(b);
  }
  if (a.kind() != b.kind()) return false;
  if (a.is_object()) {
    const json::object &x = a.get_object(), &y = b.get_object();
    if (x.size() != y.size()) return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (i->key() != j->key() || !sameValue(i->value(), j->value())) return false;
    }
    return true;
  }
  if (a.is_array()) {
    const json::array &x = a.get_array(), &y = b.get_array();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!sameValue(x[i], y[i])) return false;
    }
    return true;
  }
  return a == b;
}

inline std::string_view textOf(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace lorva::fuzz
