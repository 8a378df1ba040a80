// The limits on an imported backup, read on the raw text before any parsing.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "engine/sync/backup_limits.h"

namespace lorva {
namespace {

// Builds `levels` opening brackets followed by as many closers, so nested(3) is "[[[]]]" with a
// nesting of 3.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(BackupLimits, NestingCountsBracketsOutsideStrings) {
  struct Case {
    const char* name;
    std::string text;
    int depth;
  };
  // Each depth is the greatest number of brackets open at once outside strings. In "]]][[" the
  // three leading closers leave nothing to close, so the two openers give 2. In "[[],[],[[]]]" the
  // siblings reopen from depth 1, and only the last one reaches 3.
  const Case cases[] = {
      {"scalar", "42", 0},
      {"flat object", R"({"a":1,"b":[1,2]})", 2},
      {"brackets inside a string", R"({"a":"[[[[{{{{"})", 1},
      {"escaped quote keeps the string open", R"({"a":"\"[[[["})", 1},
      {"escaped backslash closes the string", R"({"a":"\\","b":[[1]]})", 3},
      {"siblings do not add up", "[[],[],[[]]]", 3},
      {"unbalanced closers are ignored", "]]][[", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sync::jsonNesting(c.text), c.depth);
  }
}

TEST(BackupLimits, RefusesTooDeepOrTooLargeWithItsMessage) {
  // 200 levels is accepted and 201 must throw with exactly kBackupTooDeep, which pins the limit
  // between the two.
  EXPECT_NO_THROW(sync::checkBackupLimits(nested(200)));
  try {
    sync::checkBackupLimits(nested(201));
    FAIL() << "201 levels accepted";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), sync::kBackupTooDeep);
  }
  // Far deeper than any parser's stack would bear: answered at once by the scan.
  EXPECT_THROW(sync::checkBackupLimits(nested(1000000)), UserError);

  // A text of exactly kMaxBackupBytes spaces passes and one byte more fails, so the size bound is
  // inclusive.
  std::string large(sync::kMaxBackupBytes, ' ');
  EXPECT_NO_THROW(sync::checkBackupLimits(large));
  large.push_back(' ');
  try {
    sync::checkBackupLimits(large);
    FAIL() << "64 MB + 1 byte accepted";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), sync::kBackupTooLarge);
  }
}

}  // namespace
}  // namespace lorva
