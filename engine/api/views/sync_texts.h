// How the pages word the time of the last upload: "agora", "há 5 min", "há 2 h", "há 1 dia", "há 3 dias",
// and the local date and time "14/12/2026 às 09:30". Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lorva::views {

// The time from `iso` (an ISO instant) to `nowMs`; nothing when `iso` is missing or malformed.
std::optional<std::string> timeSince(std::string_view iso, std::int64_t nowMs);
// More than seven days before `nowMs`.
bool olderThanAWeek(std::string_view iso, std::int64_t nowMs);
// The instant in local time, "dd/mm/aaaa às hh:mm"; "data desconhecida" when malformed.
std::string localDateTime(std::string_view iso);

}  // namespace lorva::views
