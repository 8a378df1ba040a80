/*
 * Snapshots and restores this device's storage settings and GitHub secrets, each step run on the
 * store thread. restoreStorageState writes the settings first and then the secrets.
 */
#include "engine/sync/storage_state.h"

#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::sync {
namespace {

// Only these two secrets are saved and restored; account secrets are left as they are.
const char* const kStorageSecrets[] = {"github-token", "sync-password"};

}  // namespace

void setStorageSettings(Engine& e, const std::optional<json::value>& github) {
  e.onStore([&] {
    e.store().change({"settings"}, true, [&](json::object& doc) {
      json::value& settings = doc["settings"];
      if (!settings.is_object()) settings = json::object{};
      if (github) settings.get_object()["github"] = *github;
      else json::removeMember(settings.get_object(), "github");
      return true;
    });
  });
}

StorageState saveStorageState(Engine& e) {
  return e.onStore([&] {
    StorageState s;
    if (const json::value* g = json::field(json::getObject(e.store().data(), "settings"), "github")) s.github = *g;
    for (const char* name : kStorageSecrets) s.secrets.emplace_back(name, e.secrets().get(name));
    return s;
  });
}

void restoreStorageState(Engine& e, const StorageState& s) {
  setStorageSettings(e, s.github);
  e.onStore([&] {
    // A secret that was absent is written back as an empty string.
    for (const auto& [name, value] : s.secrets) e.secrets().set(name, value.value_or(""));
  });
}

}  // namespace lorva::sync
