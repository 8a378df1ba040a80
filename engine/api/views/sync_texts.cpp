/*
 * Words an ISO instant either relative to now or as a local date and time, for the last-upload
 * texts. Each function parses with parseLocalTime, reads the result as milliseconds, and returns
 * its fallback when parsing fails.
 */
#include "engine/api/views/sync_texts.h"

#include <cstdio>
#include <ctime>

#include "engine/platform/clock.h"

namespace lorva::views {

std::optional<std::string> timeSince(std::string_view iso, std::int64_t nowMs) {
  if (iso.empty()) return std::nullopt;
  auto at = parseLocalTime(iso);
  if (!at) return std::nullopt;
  // Division truncates, so 59 seconds gives "agora", and so does an instant after nowMs. Example:
  // 125 minutes gives hours 2, "há 2 h"; 30 hours gives days 1, "há 1 dia".
  std::int64_t minutes = (nowMs - *at) / 60000;
  if (minutes < 1) return "agora";
  if (minutes < 60) return "há " + std::to_string(minutes) + " min";
  std::int64_t hours = minutes / 60;
  if (hours < 24) return "há " + std::to_string(hours) + " h";
  std::int64_t days = hours / 24;
  return days == 1 ? std::string("há 1 dia") : "há " + std::to_string(days) + " dias";
}

bool olderThanAWeek(std::string_view iso, std::int64_t nowMs) {
  auto at = parseLocalTime(iso);
  // A malformed instant is never older than a week; the limit is exactly 604800000 ms, and an
  // instant at exactly that age does not count.
  return at && nowMs - *at > 7LL * 24 * 3600 * 1000;
}

std::string localDateTime(std::string_view iso) {
  auto at = parseLocalTime(iso);
  if (!at) return "data desconhecida";
  std::time_t seconds = static_cast<std::time_t>(*at / 1000);
  std::tm local{};
  // localtime_r fills the caller's struct instead of a shared one, so the day and hour follow the
  // process's local zone.
  localtime_r(&seconds, &local);
  char out[40];
  std::snprintf(out, sizeof out, "%02d/%02d/%04d às %02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                local.tm_hour, local.tm_min);
  return out;
}

}  // namespace lorva::views
