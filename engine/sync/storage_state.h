// This device's storage settings (settings.github) and storage secrets ("github-token",
// "sync-password"), written without stamping updatedAt because they belong to this device, and saved
// before a change that may fail half-way so that the change can be taken back. Any thread: the work
// runs on the store thread through Engine::onStore.
#pragma once

#include "engine/core/json.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lorva {
class Engine;
}

namespace lorva::sync {

// Replaces settings.github (nothing: removes it). Throws what the store throws.
void setStorageSettings(Engine& engine, const std::optional<json::value>& github);

struct StorageState {
  std::optional<json::value> github;
  std::vector<std::pair<std::string, std::optional<std::string>>> secrets;
};
StorageState saveStorageState(Engine& engine);
// Puts the saved settings and secrets back (a secret that was absent is removed again).
void restoreStorageState(Engine& engine, const StorageState& state);

}  // namespace lorva::sync
