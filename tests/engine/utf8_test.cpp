// Strict UTF-8 at the doors: the table follows RFC 3629's well-formed ranges and its classic traps.
#include "engine/core/utf8.h"
#include "engine/core/errors.h"
#include "engine/platform/config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lorva {
namespace {

// A case with no offset is well-formed. Otherwise the offset is where the first bad sequence
// starts, not where the bad byte inside it sits. For example, "ok" followed by a surrogate reports
// 2.
TEST(Utf8, FindsTheFirstByteThatIsNotWellFormed) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> invalidAt;
  };
  // Split literals such as the "sequence cut by ascii" case are needed because a hex escape would
  // otherwise swallow the following hex-digit letter into the byte.
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"ascii longer than a word", "Conta de luz paga em março", std::nullopt},
      {"two, three and four bytes", "ç€😀", std::nullopt},
      {"first and last code points of each length",
       "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", std::nullopt},
      {"bytes that never start a sequence", "nome \xff\xfe", 5},
      {"lone continuation after a word of ascii", "12345678\x80", 8},
      {"truncated two-byte sequence at the end", "caf\xc3", 3},
      {"truncated four-byte sequence", "\xf0\x9f\x98", 0},
      {"sequence cut by ascii",
       "\xe2\x82"
       "a",
       0},
      {"overlong slash in two bytes", "\xc0\xaf", 0},
      {"overlong in three bytes", "\xe0\x80\xaf", 0},
      {"overlong in four bytes", "\xf0\x80\x80\xaf", 0},
      {"utf-16 surrogate written as utf-8", "ok\xed\xa0\x80", 2},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
      {"five-byte form", "\xf8\x88\x80\x80\x80", 0},
      {"a good character after a bad one is not enough", "\xe9t\xc3\xa9", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstInvalidUtf8(c.text), c.invalidAt) << c.name;
    // The boolean check must agree with the offset search on every case.
    EXPECT_EQ(isValidUtf8(c.text), !c.invalidAt) << c.name;
  }
}

// parseConfig refuses badly encoded input with a UserError carrying the user-facing message,
// instead of parsing it.
TEST(Utf8, TheConfigFileIsRefusedWhenItIsNotUtf8) {
  try {
    // The literal is split after the escape so the letter "c" is not read as part of the hex byte.
    // The key then holds a byte that is not well-formed UTF-8.
    parseConfig(
        "{\"endpoints\":{\"feeds\":{\"not\xed"
        "cias\":\"https://feeds.example/rss\"}}}");
    // Reached only if parsing returned normally. Any exception other than UserError escapes and
    // fails the test too.
    ADD_FAILURE() << "accepted";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Configuração inválida: o arquivo não é um texto UTF-8 válido.");
  }
}

}  // namespace
}  // namespace lorva
