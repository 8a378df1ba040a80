// Whether a newer version of the program is published: the release description of this platform read
// from the update store, the time of the last check and the snooze of the optional-update banner, kept
// as device-local data (table `local` of lorva.db: "lorva:update" {at, manifest}, "lorva:update-snooze"
// {version, until}). Off when the config names no update store; then nothing is ever requested.
// Installing is not done here: the person downloads the installer from the description's https address
// with the system browser. Safe to call from any thread; `checkForUpdate` blocks on the network, so
// never call it on the store thread.
#pragma once

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::updates {

inline constexpr const char* kPlatform = "linux";
inline constexpr std::int64_t kCheckEveryMs = 6LL * 60 * 60 * 1000;
inline constexpr std::int64_t kSnoozeMs = 3LL * 24 * 60 * 60 * 1000;

// {enabled, platform, current, manifest (or null), kind, checkedAt (ms or null), checking, checkFailed,
// banner (an optional update not snoozed for this version), sizeText ("{n} MB", at least 1),
// publishedText ("dd/mm/yyyy" or empty)}.
json::value updateState(Engine& engine);

// Reads the description unless a check is running or, when not `force`, less than kCheckEveryMs passed
// since the last check. A valid description is stored with the time; a failure (no answer, a failure
// status, an invalid description) keeps the stored one, marks the check failed and, only when forced,
// counts as the time of the last check. Returns updateState afterwards.
json::value checkForUpdate(Engine& engine, bool force);

// "Depois": hides the banner of the current description's version for kSnoozeMs. Returns updateState.
json::value snoozeUpdate(Engine& engine);

}  // namespace lorva::updates
