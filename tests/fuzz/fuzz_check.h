// What the fuzz targets share: a failed property stops the run with a message (libFuzzer keeps the input
// as a finding), and values are compared as JavaScript sees them.
#pragma once

#include "engine/core/json.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace lorva::fuzz {

// Stops the run when `holds` is false: the input that got here is a finding.
inline void require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "propriedade violada: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// A text as JavaScript holds it: UTF-16 units, read from UTF-8 whose surrogates may stand alone
// (WTF-8). A byte that is neither stays itself, above the range of units, so it is still compared.
inline std::u32string jsUnits(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  std::u32string out;
  for (size_t i = 0; i < n;) {
    unsigned b = p[i];
    size_t len = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : b >= 0xE0 && b <= 0xEF ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    unsigned lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    bool whole = len > 0 && i + len <= n;
    for (size_t k = 1; whole && k < len; ++k) {
      whole = p[i + k] >= (k == 1 ? lo : 0x80) && p[i + k] <= (k == 1 ? hi : 0xBF);
    }
    if (!whole) {
      out += static_cast<char32_t>(0x110000 + b);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    if (cp > 0xFFFF) {
      out += static_cast<char32_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char32_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += cp;
    }
    i += len;
  }
  return out;
}

// Equal as JavaScript would see them after JSON.parse: numbers by their double value whatever the
// stored kind, texts by their UTF-16 units, object members in the same order with equal values.
inline bool sameValue(const json::value& a, const json::value& b) {
  if (json::isNumber(a) || json::isNumber(b)) {
    return json::isNumber(a) && json::isNumber(b) && json::toNumber(a) == json::toNumber(b);
  }
  if (a.kind() != b.kind()) return false;
  if (a.is_object()) {
    const json::object &x = a.get_object(), &y = b.get_object();
    if (x.size() != y.size()) return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (jsUnits(i->key()) != jsUnits(j->key()) || !sameValue(i->value(), j->value())) return false;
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
  if (a.is_string()) return jsUnits(a.get_string()) == jsUnits(b.get_string());
  return a == b;
}

inline std::string_view textOf(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace lorva::fuzz
