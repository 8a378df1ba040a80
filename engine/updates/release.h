// The release description the update store publishes for each platform, and how it compares with the
// installed version. Pure functions; any thread.
#pragma once

#include "engine/core/json.h"

#include <optional>
#include <string_view>

namespace lorva::updates {

inline constexpr const char* kCurrentVersion = "0.1.55";
inline constexpr const char* kChannel = "stable";

// The description, kept only when every rule holds: `version` and `minimum` three dot-separated
// integers, `url` an https address, `sha256` 64 hexadecimal digits (kept lower-cased), `size` a number
// above 0; optional `reason` (a text, cut to 400 characters), `publishedAt` (a text, its first 10
// characters kept) and `notes` (an object whose `novidades` and `correcoes` are kept only when arrays
// of texts, cut to 12 items). Returns the normalised description with every optional member present
// (empty when missing), or nothing when anything else is found.
std::optional<json::object> readRelease(const json::value& description);

// "a.b.c" compared part by part: negative, zero or positive; nothing when either is not three integers.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

// "none" (no description, `current` not three integers, or nothing newer), "mandatory" (`current` below
// the description's minimum) or "optional".
std::string_view updateKind(const json::object* release, std::string_view current);

}  // namespace lorva::updates
