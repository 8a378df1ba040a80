/*
 * Holds one engine per process over a folder named after the process id, loaded with the large
 * household and run on a fixed clock it shares. timeOpCold moves that clock to the other day,
 * untimed, before each timed call so the result is computed again. timeOpCached makes one untimed
 * call first and then times repeats of the same call. Both collect wall times in Timings and
 * report the median.
 */
#include "bench/engine_household.h"

#include <unistd.h>

#include <algorithm>

#include "bench/household.h"
#include "bench/report.h"
#include "engine/api/registry.h"

namespace lorva::bench {

// The function-local static is built on the first call and destroyed at program exit.
EngineHousehold& EngineHousehold::shared() {
  static EngineHousehold h;
  return h;
}

EngineHousehold::EngineHousehold()
    : dir_(std::filesystem::temp_directory_path() / ("lorva-bench-" + std::to_string(::getpid()))),
      clock_(std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"))) {
  std::filesystem::create_directories(dir_);
  EngineOptions options;
  options.dataDir = dir_.string();
  options.clock = clock_;
  engine_ = std::make_unique<Engine>(options);
  api::call(*engine_, "replaceData", json::object{{"document", householdDocument()}});
}

EngineHousehold::~EngineHousehold() {
  // The engine is destroyed before its data folder is removed.
  engine_.reset();
  std::filesystem::remove_all(dir_);
}

void EngineHousehold::touch() {
  // Alternates between two days: the first call moves to the 15th and the second back to the 14th.
  nextDay_ = !nextDay_;
  clock_->set(*parseLocalTime(nextDay_ ? "2026-12-15T10:00" : "2026-12-14T10:00"));
}

void Timings::add(std::chrono::steady_clock::duration d) {
  ms_.push_back(std::chrono::duration<double, std::milli>(d).count());
}

double Timings::median() {
  if (ms_.empty()) return 0;
  // nth_element reorders only as much as needed; with an even count, the upper middle is taken, so
  // 4 samples give index 2, the third-smallest.
  std::nth_element(ms_.begin(), ms_.begin() + static_cast<std::ptrdiff_t>(ms_.size() / 2), ms_.end());
  return ms_[ms_.size() / 2];
}

void timeOpCold(benchmark::State& state, const std::string& op, const json::value& args, const std::string& label,
                double targetMs) {
  EngineHousehold& h = EngineHousehold::shared();
  Timings timings;
  for (auto _ : state) {
    state.PauseTiming();
    h.touch();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(h.engine(), op, args));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  state.SetLabel(label);
  report(label + " cold (median)", timings.median(), targetMs, "ms");
}

void timeOpCached(benchmark::State& state, const std::string& op, const json::value& args, const std::string& label,
                  double targetMs) {
  EngineHousehold& h = EngineHousehold::shared();
  // This untimed call primes the result so that every timed call finds it already computed.
  api::call(h.engine(), op, args);
  Timings timings;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(h.engine(), op, args));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  state.SetLabel(label);
  report(label + " cached (median)", timings.median(), targetMs, "ms");
}

}  // namespace lorva::bench
