// The data page ("Backup e sincronização") as the face shows it: what this device holds, where its
// encrypted copy goes and the GitHub card's state (never a secret: only whether one is stored).
// Store thread only.
#pragma once

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::views {

// {counts (sentence), storage: {kind, name, email}, github: {repo, branch, path, auto, syncSecrets,
// tokenStored, passwordStored, ready}, lastSync: {ago, at, stale} or null, syncSecrets, cloud (a GitHub
// repository is configured)}.
json::value dataView(Engine& engine);

}  // namespace lorva::views
