// The current PIN asked before a protected change (changing or removing the PIN, redoing the initial
// setup): checked with the lock screen's throttling. Store thread only.
#pragma once

#include <optional>

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::api {

// `args.current` against the stored PIN. Nothing when no PIN is set or it is right (the failures are then
// forgotten); else the refusal {ok: false, error, field: "current"} with `wrongText` ("PIN atual
// incorreto" or "PIN incorreto") for a wrong one, which is counted. Answers instead of throwing, so the
// counted failure is not undone.
std::optional<json::value> verifyCurrentPin(Engine& engine, const json::object& args, const char* wrongText);

}  // namespace lorva::api
