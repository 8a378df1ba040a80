// The injectable clock. Every computation takes today/now from here, so tests and `--now` fix time.
// Local dates use the process's time zone (TZ). Safe to share between threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lorva {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;  // milliseconds since the Unix epoch

  std::string nowIso() const;    // "2026-12-14T10:00:00.000Z" (UTC, as updatedAt is written)
  std::string todayIso() const;  // local calendar date "YYYY-MM-DD"
  std::string currentMonth() const { return todayIso().substr(0, 7); }
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
};

// A clock that stands still until moved; used by tests and by `--now`.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t ms) : ms_(ms) {}
  std::int64_t nowMs() const override { return ms_.load(); }
  void set(std::int64_t ms) { ms_.store(ms); }
  void advance(std::int64_t ms) { ms_.fetch_add(ms); }

 private:
  std::atomic<std::int64_t> ms_;
};

// "YYYY-MM-DD[THH:MM[:SS[.mmm]]]" read as local time, or with a trailing "Z" as UTC; nothing when malformed.
std::optional<std::int64_t> parseLocalTime(std::string_view text);
// Milliseconds → "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string isoUtc(std::int64_t ms);
// Milliseconds → local "YYYY-MM-DD".
std::string localDate(std::int64_t ms);

}  // namespace lorva
