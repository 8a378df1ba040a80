// An engine on a private data folder with a fixed clock, for tests that go through operations: load a
// document as of a day, call an operation with JSON text, read the answer as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/api/registry.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "tests/support/temp_dir.h"

namespace lorva::testing {

class EngineFixture : public ::testing::Test {
 protected:
  // `today` is the day the engine starts on ("YYYY-MM-DD").
  explicit EngineFixture(std::string today) : today_(std::move(today)) {}

  void SetUp() override {
    EngineOptions options;
    options.dataDir = dir_.path();
    clock_ = std::make_shared<FixedClock>(*parseLocalTime(today_ + "T12:00"));
    options.clock = clock_;
    engine_ = std::make_unique<Engine>(options);
  }

  // Replaces the data with the document, the clock set to noon of `today` (the starting day when empty).
  void use(const std::string& document, std::string_view today = {}) {
    clock_->set(*parseLocalTime(std::string(today.empty() ? std::string_view(today_) : today) + "T12:00"));
    call("replaceData", "{\"document\":" + document + "}");
  }
  json::value call(std::string_view op, std::string_view args = "{}") {
    return api::call(*engine_, op, json::parse(args));
  }
  std::string text(std::string_view op, std::string_view args = "{}") { return json::stringify(call(op, args)); }
  const json::value& doc() { return engine_->store().data(); }

  TempDir dir_;
  std::shared_ptr<FixedClock> clock_;
  std::unique_ptr<Engine> engine_;

 private:
  std::string today_;
};

}  // namespace lorva::testing
