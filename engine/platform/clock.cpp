/*
 * Turns one millisecond count into the texts of time. Clock builds a UTC timestamp and a local
 * date from whatever nowMs a subclass returns, and SystemClock reads the system clock. The free
 * helpers format milliseconds or parse a date text back. The UTC and local forms come from the
 * same instant, so near midnight nowIso and todayIso can name different days.
 */
#include "engine/platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace lorva {

std::string Clock::nowIso() const { return isoUtc(nowMs()); }
std::string Clock::todayIso() const { return localDate(nowMs()); }

std::int64_t SystemClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoUtc(std::int64_t ms) {
  // Rounds down toward minus infinity so the millisecond part stays in 0..999: -1 ms gives secs -1
  // and millis 999, which is 1969-12-31T23:59:59.999Z.
  std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  int millis = static_cast<int>(ms - secs * 1000);
  time_t t = static_cast<time_t>(secs);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

std::string localDate(std::int64_t ms) {
  time_t t = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::optional<std::int64_t> parseLocalTime(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  std::string str(text);
  bool utc = !str.empty() && str.back() == 'Z';
  if (utc) str.pop_back();
  int n = 0;
  // A text of exactly ten characters is read as a date alone, at local (or UTC) midnight; anything
  // longer needs at least the hours and minutes.
  if (str.size() == 10) {
    if (std::sscanf(str.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3) return std::nullopt;
  } else if (std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &n) == 5) {
    if (static_cast<size_t>(n) < str.size()) {
      int n2 = 0;
      if (std::sscanf(str.c_str() + n, ":%2d%n", &s, &n2) != 1) return std::nullopt;
      n += n2;
      if (static_cast<size_t>(n) < str.size()) {
        int n3 = 0;
        if (std::sscanf(str.c_str() + n, ".%3d%n", &ms, &n3) != 1) return std::nullopt;
        n += n3;
      }
    }
  } else {
    return std::nullopt;
  }
  // %n records how far the reads got, so any text left over, such as a zone offset, rejects the
  // whole input.
  if (static_cast<size_t>(n) != str.size()) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  time_t t = utc ? timegm(&tm) : mktime(&tm);
  // -1 is also a real second, 1969-12-31T23:59:59 UTC, so only that date is let through when it
  // comes back.
  if (t == static_cast<time_t>(-1) && !(y == 1969 && mo == 12 && d == 31)) return std::nullopt;
  return static_cast<std::int64_t>(t) * 1000 + ms;
}

}  // namespace lorva
