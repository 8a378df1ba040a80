// JavaScript-like regular expressions: ASCII word boundaries, case folding, literal escaping.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/js_regex.h"

namespace lorva {
namespace {

TEST(JsRegex, MatchesAsJavaScriptWithoutTheUFlag) {
  struct Row {
    const char* pattern;
    bool ignoreCase;
    const char* subject;
    bool matches;
  };
  const Row rows[] = {
      {R"(\boi\b)", false, "oi fibra", true},
      {R"(\boi\b)", false, "boi", false},
      // Accented letters are not word characters: "é" next to "oi" is a boundary, as in JavaScript.
      {R"(\boi\b)", false, "\xC3\xA9oi", true},
      {R"(netflix)", true, "NETFLIX.COM", true},
      {R"(netflix)", false, "NETFLIX.COM", false},
      {R"(ação)", true, "AÇÃO", true},
      {R"(^max\b)", false, "max", true},
      {R"(^max\b)", false, "hbo max", false},
      {R"(star ?\+)", true, "star+", true},
      // Invalid UTF-8 in the subject never makes matching fail.
      {R"(fatura)", false, "pgto \xFF fatura", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(JsRegex(row.pattern, row.ignoreCase).test(row.subject), row.matches)
        << row.pattern << " ~ " << row.subject;
}

TEST(JsRegex, SearchGivesByteOffsets) {
  auto m = JsRegex(R"(\bpgto\b)").search("xx pgto cartao");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->begin, 3u);
  EXPECT_EQ(m->end, 7u);
  EXPECT_FALSE(JsRegex("a").search("a", 2));
}

TEST(JsRegex, EscapedTextMatchesOnlyItself) {
  const char* literals[] = {"a.b", "c++ (x)", "[z]|^$", "back\\slash \\E end", "tab\there", "{1,2}?*"};
  for (const char* literal : literals) {
    JsRegex re("^" + JsRegex::escape(literal) + "$");
    EXPECT_TRUE(re.test(literal)) << literal;
    EXPECT_FALSE(re.test(std::string(literal) + "!")) << literal;
  }
  EXPECT_FALSE(JsRegex(JsRegex::escape("a.b")).test("axb"));
}

TEST(JsRegex, BadPatternIsAProgrammingError) { EXPECT_THROW(JsRegex("(unclosed"), std::invalid_argument); }

}  // namespace
}  // namespace lorva
