// Devices for synchronisation tests: engines on their own data directories, configured for one
// repository of a fake GitHub with the same token and password.
#pragma once

#include "engine/runtime/store.h"
#include "engine/sync/compare.h"
#include "tests/support/fake_github.h"
#include "tests/support/test_engine.h"

#include <memory>

namespace lorva::testing {

struct SyncDevice : TestEngine {
  SyncDevice(FakeGithub& github, const char* now = "2025-05-28T12:00")
      : TestEngine(json::object{{"github", github.base()}}, now) {}

  // Storage settings, token and password, as the configuration form saves them.
  void configure(const std::string& repo = "ana/lorva-dados", const std::string& password = "senha-forte-1") {
    call("setSettings", json::object{{"patch", json::object{{"github", json::object{{"repo", repo}, {"auto", true}}}}},
                                     {"silent", true}});
    setSecret("github-token", "tk");
    setSecret("sync-password", password);
  }
  json::value doc() {
    return engine->onStore([&] { return engine->store().data(); });
  }
  std::string fingerprint() { return sync::fingerprint(doc()); }
  std::string sync() { return std::string(call("syncNow").as_string()); }
  void addBill(const std::string& id, double amount, bool silent = false) {
    call("upsert", json::object{{"collection", "bills"},
                                {"record", json::object{{"id", id}, {"name", "Conta " + id}, {"amount", amount}}},
                                {"silent", silent}});
  }
  bool hasBill(const std::string& id) {
    json::value d = doc();
    for (const auto& b : json::getArray(d, "bills"))
      if (json::getText(b, "id") == id) return true;
    return false;
  }
};

}  // namespace lorva::testing
