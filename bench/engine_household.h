// The large household in a real engine over a throw-away data folder, and the timing of the operations
// the face calls on it: what every page's benchmark measures.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"

namespace lorva::bench {

class EngineHousehold {
 public:
  // One per process, loaded on first use (a few seconds); removed with its folder at exit.
  static EngineHousehold& shared();

  Engine& engine() { return *engine_; }
  // Another day: every cached plan and view is computed again and nothing is written (an edit would
  // have the store save the whole document in the background while a view is timed).
  void touch();

  ~EngineHousehold();

 private:
  EngineHousehold();
  std::filesystem::path dir_;
  std::shared_ptr<FixedClock> clock_;
  std::unique_ptr<Engine> engine_;
  bool nextDay_ = false;
};

// Wall times in milliseconds and their median (0 when none was taken).
class Timings {
 public:
  void add(std::chrono::steady_clock::duration d);
  double median();

 private:
  std::vector<double> ms_;
};

// Calls `op` with `args` on the shared household in the benchmark's loop and reports the median as
// "<label> cold (median)" (another day before each call, untimed) or "<label> cached (median)" (asked
// again at the same revision) beside `targetMs`.
void timeOpCold(benchmark::State& state, const std::string& op, const json::value& args, const std::string& label,
                double targetMs);
void timeOpCached(benchmark::State& state, const std::string& op, const json::value& args, const std::string& label,
                  double targetMs);

}  // namespace lorva::bench
