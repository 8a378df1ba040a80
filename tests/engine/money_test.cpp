/*
 * These tests check the money helpers. Rounding, formatting and parsing are driven by named cases
 * from the shared money.json vectors. Fixed rows then pin mathRound to JavaScript's Math.round,
 * including negative zero and NaN. The last checks cover how formatPercent treats out-of-range
 * digit counts and the shape of the ids from newId.
 */
#include "engine/core/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "tests/engine/vector_cases.h"

namespace lorva {
namespace {

using testing::numberResult;
using testing::vectorNumber;

// x reads a vector case's "x" argument through vectorNumber.
double x(const json::object& args) { return vectorNumber(args.at("x")); }

// Each function name maps to a lambda turning the case's arguments into a json value for
// checkVectors. Numbers go through numberResult, and texts become plain json values.
TEST(Money, SharedVectors) {
  testing::checkVectors(
      "money.json",
      {
          {"roundCents", [](const json::object& a) { return numberResult(roundCents(x(a))); }},
          {"formatMoney", [](const json::object& a) { return json::value(formatMoney(x(a))); }},
          {"formatMoneyCompact", [](const json::object& a) { return json::value(formatMoneyCompact(x(a))); }},
          {"formatPercent",
           [](const json::object& a) {
             return json::value(formatPercent(x(a), static_cast<int>(vectorNumber(a.at("digits")))));
           }},
          {"parseMoney", [](const json::object& a) { return numberResult(parseMoney(a.at("text").get_string())); }},
      });
}

// Halves go toward +infinity: 2.5 gives 3 and −2.5 gives −2. Results between −0.5 and 0 keep the
// negative sign, which the signbit check catches. 2^52 − 0.5 rounds up to 2^52.
TEST(Money, MathRoundFollowsJavaScript) {
  struct Row {
    double in;
    double out;
  };
  const Row rows[] = {
      {0.49999999999999994, 0},  // floor(x + 0.5) would give 1
      {2.5, 3},
      {-2.5, -2},
      {-0.5, -0.0},
      {-0.2, -0.0},
      {4503599627370495.5, 4503599627370496},
      {4503599627370497.0, 4503599627370497},
      {-1.5, -1},
      {1.4999999999999998, 1},
  };
  for (const Row& row : rows) {
    double got = mathRound(row.in);
    EXPECT_EQ(got, row.out) << row.in;
    EXPECT_EQ(std::signbit(got), std::signbit(row.out)) << row.in;
  }
  EXPECT_TRUE(std::isnan(mathRound(NAN)));
}

TEST(Money, FormatPercentClampsDigits) {
  // A negative digit count behaves as zero digits. The decimal separator is a comma, as in "0,1%".
  EXPECT_EQ(formatPercent(12.345, -3), "12%");
  EXPECT_EQ(formatPercent(0.1, 99), "0,1%");
}

// 8-4-4-4-12 lower-case hex digits, version nibble 4, variant bits 10.
bool isUuidV4(const std::string& id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    // Indexes 8, 13, 18 and 23 are the four dashes of the 8-4-4-4-12 layout.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
    if (dash ? id[i] != '-' : !hex) return false;
  }
  // Index 14 is the version nibble. Index 19 holds the variant, where bits 10 allow only 8, 9, a
  // or b.
  return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

TEST(Money, NewIdIsALowerCaseVersion4Uuid) {
  std::string a = newId();
  std::string b = newId();
  EXPECT_TRUE(isUuidV4(a)) << a;
  EXPECT_TRUE(isUuidV4(b)) << b;
  // Two consecutive ids must differ, so a fixed value fails.
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace lorva
