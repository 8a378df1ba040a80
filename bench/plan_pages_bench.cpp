// The income, budget and goals pages' view models on the large household, through the operations the
// face calls: cold (a new day, so the plan and the view are computed again) and cached (asked again at
// the same revision).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/household.h"
#include "bench/report.h"
#include "engine/api/registry.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"

namespace {

using namespace lorva;

// An engine over a per-process temporary directory, loaded with the household. The clock is shared
// with the engine so touch can move its time.
struct PlanHousehold {
  std::filesystem::path dir;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  std::unique_ptr<Engine> engine;
  bool nextDay = false;

  // The directory exists before the engine opens it, and the document goes in through the api's
  // replaceData operation.
  PlanHousehold() {
    dir = std::filesystem::temp_directory_path() / ("lorva-plan-pages-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    engine = std::make_unique<Engine>(options);
    api::call(*engine, "replaceData", json::object{{"document", bench::householdDocument()}});
  }
  // The engine is released before its directory is removed.
  ~PlanHousehold() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  // Another day: every cached plan and view is computed again, and nothing is written.
  void touch() {
    // Alternates between the 14th and the 15th, so each cold iteration sees a different day from
    // the one before.
    nextDay = !nextDay;
    clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
  }
};

PlanHousehold& household() {
  // Shared by the cold and cached benchmarks for the whole run.
  static PlanHousehold h;
  return h;
}

// Indexed by state.range(0), which DenseRange(0, 2) sets to 0, 1 and 2.
const char* const kViews[] = {"view.income", "view.budget", "view.goals"};

json::value argsOf(const char* view) {
  // Goals takes no month; income and budget ask for December 2026.
  return std::string_view(view) == "view.goals" ? json::object{} : json::object{{"month", "2026-12"}};
}

// Partly sorts the caller's vector. Even sizes give the upper middle value, and an empty vector
// gives 0.
double median(std::vector<double>& ms) {
  if (ms.empty()) return 0;
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  return ms[ms.size() / 2];
}

void BM_PlanPageCold(benchmark::State& state) {
  PlanHousehold& h = household();
  const char* view = kViews[state.range(0)];
  json::value args = argsOf(view);
  std::vector<double> ms;
  for (auto _ : state) {
    // Moving the day is left out of the timing.
    state.PauseTiming();
    h.touch();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, view, args));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetLabel(view);
  // The target is 30 ms cold and 1 ms cached.
  bench::report(std::string(view) + " cold (median)", median(ms), 30, "ms");
}
BENCHMARK(BM_PlanPageCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_PlanPageCached(benchmark::State& state) {
  PlanHousehold& h = household();
  const char* view = kViews[state.range(0)];
  json::value args = argsOf(view);
  // One untimed call comes first, so every timed call finds the view already computed.
  api::call(*h.engine, view, args);
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, view, args));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetLabel(view);
  bench::report(std::string(view) + " cached (median)", median(ms), 1, "ms");
}
BENCHMARK(BM_PlanPageCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
