// The registry page's view model on the large household: cold (a new day, so balances and the view are
// computed again) and cached (asked again at the same revision).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/household.h"
#include "bench/report.h"
#include "engine/api/registry.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"

namespace {

using namespace lorva;

// An engine over a per-process temporary directory holding the household, with a shared clock so
// touch can move the day.
struct RegistryHousehold {
  std::filesystem::path dir;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  std::unique_ptr<Engine> engine;
  bool nextDay = false;

  RegistryHousehold() {
    dir = std::filesystem::temp_directory_path() / ("lorva-registry-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    engine = std::make_unique<Engine>(options);
    // The document goes in through the api's replaceData operation.
    api::call(*engine, "replaceData", json::object{{"document", bench::householdDocument()}});
  }
  ~RegistryHousehold() {
    // Releases the engine before deleting the files under it.
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  // Another day: the cached plan and view are computed again, and nothing is written.
  void touch() {
    // Flips between the 14th and the 15th, so consecutive cold calls never see the same day.
    nextDay = !nextDay;
    clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
  }
};

RegistryHousehold& household() {
  // Built once and shared by the cold and cached benchmarks.
  static RegistryHousehold h;
  return h;
}

double median(std::vector<double>& ms) {
  if (ms.empty()) return 0;
  // Partly sorts the caller's vector; even sizes give the upper middle value, the third of four.
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  return ms[ms.size() / 2];
}

// Converts a steady_clock span to fractional milliseconds.
double millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_RegistryViewCold(benchmark::State& state) {
  RegistryHousehold& h = household();
  std::vector<double> ms;
  for (auto _ : state) {
    // The day change is kept out of both timings.
    state.PauseTiming();
    h.touch();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, "view.registry", json::object{}));
    ms.push_back(millis(std::chrono::steady_clock::now() - start));
  }
  // The target is 50 ms cold, against 1 ms for the cached case below.
  bench::report("view.registry cold (median)", median(ms), 50, "ms");
}
BENCHMARK(BM_RegistryViewCold)->Unit(benchmark::kMillisecond);

void BM_RegistryViewCached(benchmark::State& state) {
  RegistryHousehold& h = household();
  // Warms the view so the loop measures only cached answers.
  api::call(*h.engine, "view.registry", json::object{});
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, "view.registry", json::object{}));
    ms.push_back(millis(std::chrono::steady_clock::now() - start));
  }
  bench::report("view.registry cached (median)", median(ms), 1, "ms");
}
BENCHMARK(BM_RegistryViewCached)->Unit(benchmark::kMicrosecond);

}  // namespace
