// Dates as banks write them in statements.
#include <cstdio>

#include "engine/core/dates.h"
#include "engine/core/text.h"
#include "engine/import/statement.h"

namespace lorva {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `at`, at most `most` long; its length.
size_t digitsAt(std::string_view s, size_t at, size_t most) {
  size_t n = 0;
  while (at + n < s.size() && n < most + 1 && isDigit(s[at + n])) ++n;
  return n;
}

int number(std::string_view s, size_t at, size_t len) {
  int v = 0;
  for (size_t i = 0; i < len; ++i) v = v * 10 + (s[at + i] - '0');
  return v;
}

bool isSeparator(char c) { return c == '/' || c == '.' || c == '-'; }

// A real day from its parts, else nothing with `impossible` set.
std::optional<std::string> dayOf(int year, int month, int day, bool* impossible) {
  char buf[40];
  if (year >= 1900 && year <= 2199 && month >= 1 && month <= 12 && day >= 1) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    if (isDateText(buf)) return std::string(buf);
  }
  if (impossible) *impossible = true;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parseStatementDate(std::string_view raw, bool* impossible) {
  if (impossible) *impossible = false;
  std::string trimmed = trimText(raw);
  std::string_view s = trimmed;
  // YYYY-MM-DD (also with "/" or ".")
  if (s.size() >= 10 && digitsAt(s, 0, 4) == 4 && isSeparator(s[4]) && digitsAt(s, 5, 2) == 2 && s[7] == s[4] &&
      digitsAt(s, 8, 2) == 2)
    return dayOf(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2), impossible);
  // day, month, year
  size_t d = digitsAt(s, 0, 2);
  if (d >= 1 && d <= 2 && d < s.size() && isSeparator(s[d])) {
    size_t m = digitsAt(s, d + 1, 2);
    size_t afterMonth = d + 1 + m;
    if (m >= 1 && m <= 2 && afterMonth < s.size() && isSeparator(s[afterMonth])) {
      size_t y = digitsAt(s, afterMonth + 1, 4);
      if (y >= 2) {
        int day = number(s, 0, d), month = number(s, d + 1, m);
        if (y == 2) return dayOf(2000 + number(s, afterMonth + 1, 2), month, day, impossible);
        if (y == 4) return dayOf(number(s, afterMonth + 1, 4), month, day, impossible);
        if (impossible) *impossible = true;  // 3 digits, or more than 4
        return std::nullopt;
      }
    }
  }
  // YYYYMMDD, maybe followed by a time
  if (digitsAt(s, 0, 8) >= 8) return dayOf(number(s, 0, 4), number(s, 4, 2), number(s, 6, 2), impossible);
  return std::nullopt;
}

}  // namespace lorva
