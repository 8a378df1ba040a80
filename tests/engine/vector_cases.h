// Reading the shared case tables of tests/vectors (also run by the web face's tests).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/json.h"

namespace lorva::testing {

struct VectorCase {
  std::string fn;
  json::object args;
  json::value expected;
  std::string text;  // the whole row, to name a failing case
};

inline std::vector<VectorCase> loadVectors(const std::string& fileName) {
  std::ifstream in(std::string(LORVA_SOURCE_DIR) + "/tests/vectors/" + fileName);
  std::stringstream buffer;
  buffer << in.rdbuf();
  json::value file = json::parse(buffer.str());
  std::vector<VectorCase> cases;
  for (const json::value& row : json::getArray(file, "cases")) {
    cases.push_back(
        {json::getString(row, "fn"), json::getObject(row, "args"), row.at("expected"), json::stringify(row)});
  }
  return cases;
}

// A number of a case; NaN, ±Infinity and −0 are written as {"$number": "<name>"}.
inline double vectorNumber(const json::value& v) {
  if (json::isNumber(v)) return json::toNumber(v);
  std::string name = json::getString(v, "$number");
  if (name == "NaN") return NAN;
  if (name == "Infinity") return INFINITY;
  if (name == "-Infinity") return -INFINITY;
  if (name == "-0") return -0.0;
  ADD_FAILURE() << "not a number: " << json::stringify(v);
  return 0;
}

inline json::value numberResult(double x) {
  if (std::isnan(x)) return json::object{{"$number", "NaN"}};
  if (std::isinf(x)) return json::object{{"$number", x > 0 ? "Infinity" : "-Infinity"}};
  if (x == 0 && std::signbit(x)) return json::object{{"$number", "-0"}};
  return x;
}

// Deep equality in which numbers compare exactly as doubles, whatever JSON kind holds them.
inline bool sameValue(const json::value& a, const json::value& b) {
  if (json::isNumber(a) || json::isNumber(b)) {
    return json::isNumber(a) && json::isNumber(b) && json::toNumber(a) == json::toNumber(b);
  }
  if (a.kind() != b.kind()) return false;
  if (a.is_array()) {
    const json::array& x = a.get_array();
    const json::array& y = b.get_array();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!sameValue(x[i], y[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    const json::object& x = a.get_object();
    const json::object& y = b.get_object();
    if (x.size() != y.size()) return false;
    for (const auto& [key, v] : x) {
      const json::value* w = y.if_contains(key);
      if (!w || !sameValue(v, *w)) return false;
    }
    return true;
  }
  return a == b;
}

using VectorFn = std::function<json::value(const json::object& args)>;

// Runs every row through the function its `fn` names; a row whose result differs fails with the row.
inline void checkVectors(const std::string& fileName, const std::map<std::string, VectorFn>& fns) {
  std::vector<VectorCase> cases = loadVectors(fileName);
  ASSERT_FALSE(cases.empty()) << fileName << " has no cases";
  for (const VectorCase& c : cases) {
    auto fn = fns.find(c.fn);
    if (fn == fns.end()) {
      ADD_FAILURE() << "no function for " << c.text;
      continue;
    }
    json::value got = fn->second(c.args);
    EXPECT_TRUE(sameValue(got, c.expected)) << c.text << "\n  got: " << json::stringify(got);
  }
}

}  // namespace lorva::testing
