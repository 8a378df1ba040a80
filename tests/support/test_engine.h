// An engine on a private data directory with file secrets, a fixed clock and a config that points the
// outside addresses at fakes on loopback.
#pragma once

#include "engine/api/registry.h"
#include "engine/core/json.h"
#include "engine/platform/clock.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace lorva::testing {

struct TestEngine {
  // `endpoints` as in the config file, e.g. {"server": fake.base()}.
  explicit TestEngine(json::object endpoints = {}, const char* now = "2025-05-28T12:00") {
    setenv("LORVA_SECRETS", "file", 1);
    clock = std::make_shared<FixedClock>(*parseLocalTime(now));
    std::ofstream(dir.file("config.json"))
        << json::stringify(json::object{{"endpoints", std::move(endpoints)}, {"allowLoopbackHttp", true}});
    restart();
  }
  // A new engine on the same data directory, config and clock (the old one is closed first).
  void restart() {
    engine.reset();
    EngineOptions options;
    options.dataDir = dir.file("data");
    options.configFile = dir.file("config.json");
    options.clock = clock;
    engine = std::make_unique<Engine>(options);
  }
  json::value call(std::string_view op, const json::value& args = json::object{}) {
    return api::call(*engine, op, args);
  }
  std::optional<std::string> secret(const std::string& name) {
    return engine->onStore([&] { return engine->secrets().get(name); });
  }
  void setSecret(const std::string& name, const std::string& value) {
    engine->onStore([&] { engine->secrets().set(name, value); });
  }

  TempDir dir;
  std::shared_ptr<FixedClock> clock;
  std::unique_ptr<Engine> engine;
};

// The message of the UserError `fn` throws, or "(sem erro)".
template <typename F>
std::string errorOf(F fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(sem erro)";
}

}  // namespace lorva::testing
