#include "engine/core/text.h"

#include <gtest/gtest.h>

namespace lorva {
namespace {

TEST(Text, FoldTextMatchesTheWebFace) {
  struct Row {
    const char* in;
    const char* out;
  };
  // Expected values are what JavaScript's toLowerCase().normalize("NFD") with marks removed gives.
  const Row rows[] = {
      {"Pão de Açúcar", "pao de acucar"},
      {"ÁÉÍÓÚ ÂÊÔ ÃÕ Ç À Ü Ñ", "aeiou aeo ao c a u n"},
      {"MERCADO Livre 123", "mercado livre 123"},
      {"", ""},
      {"e\u0301", "e"},                             // already decomposed
      {"İstanbul", "istanbul"},                     // İ lowers to i + U+0307, and the mark goes
      {"ΣΟΦΟΣ", "\u03c3\u03bf\u03c6\u03bf\u03c2"},  // final sigma, as JavaScript lowers it
      {"Straße", "straße"},
      {"ﬁm", "ﬁm"},  // compatibility forms are not folded
      {"Café ☕", "cafe ☕"},
      {"한", "\u1112\u1161\u11ab"},  // Hangul syllables decompose under NFD
      {"abc\xff", "abc\uFFFD"},      // a stray byte becomes U+FFFD
  };
  for (const Row& row : rows) EXPECT_EQ(foldText(row.in), row.out) << row.in;
}

TEST(Text, TrimTextRemovesJavaScriptWhiteSpace) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"  abc  ", "abc"},
      {"\t\n\r\v\f abc \n", "abc"},
      {"\u00a0R$ 10\u00a0", "R$ 10"},
      {"\ufeff\u2003\u3000x\u202f\u205f\u2028\u2029\u1680", "x"},
      {"a b", "a b"},
      {"   ", ""},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space for JavaScript
      {"\u0085x", "\u0085x"},
  };
  for (const Row& row : rows) EXPECT_EQ(trimText(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace lorva
