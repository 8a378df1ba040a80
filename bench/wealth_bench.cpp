// The investments and debts pages' view models on the large household, cold (another day, so they are
// computed again) and cached (asked again at the same revision), and the compound simulator for 50
// years month by month.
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
#include "engine/plan/compound.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"

namespace {

using namespace lorva;

// Has the same shape as the transactions benchmark's household: an engine over the household
// document in a temporary folder, and a FixedClock that touch() moves.
struct WealthHousehold {
  std::filesystem::path dir;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  std::unique_ptr<Engine> engine;
  bool nextDay = false;

  WealthHousehold() {
    // The process id in the name keeps runs at the same time apart.
    dir = std::filesystem::temp_directory_path() / ("lorva-wealth-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    engine = std::make_unique<Engine>(options);
    api::call(*engine, "replaceData", json::object{{"document", bench::householdDocument()}});
  }
  ~WealthHousehold() {
    // The engine is destroyed before its folder is deleted, because the destructor body runs
    // before the members go.
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  // Alternates the day between 2026-12-15 and 2026-12-14, so each cold call sees a day other than
  // the one before it.
  void touch() {
    nextDay = !nextDay;
    clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
  }
};

WealthHousehold& household() {
  static WealthHousehold h;
  return h;
}

// Indexed by state.range(0), which DenseRange(0, 2) sets to 0, 1 and 2: investments, debts and
// debtPayoff.
const char* const kViews[] = {"view.investments", "view.debts", "view.debtPayoff"};

// Reorders the caller's vector in place through nth_element; with an even count it returns the
// upper middle value, and with no samples it returns 0.
double medianMs(std::vector<double>& ms) {
  if (ms.empty()) return 0;
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  return ms[ms.size() / 2];
}

// Milliseconds elapsed since `start`, as a fraction, so sub-millisecond cached calls are not
// rounded to 0.
double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_WealthViewCold(benchmark::State& state) {
  WealthHousehold& h = household();
  const char* view = kViews[state.range(0)];
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    h.touch();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    // These views are called with an empty argument object, unlike the transactions view, which is
    // given a month.
    benchmark::DoNotOptimize(api::call(*h.engine, view, json::object{}));
    ms.push_back(since(start));
  }
  // The three runs of each benchmark differ only by range, so the label names the view in the
  // output.
  state.SetLabel(view);
  bench::report(std::string(view) + " cold (median)", medianMs(ms), 30, "ms");
}
BENCHMARK(BM_WealthViewCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_WealthViewCached(benchmark::State& state) {
  WealthHousehold& h = household();
  const char* view = kViews[state.range(0)];
  // The untimed first call computes the view, so every timed call repeats a question at the same
  // revision.
  api::call(*h.engine, view, json::object{});
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, view, json::object{}));
    ms.push_back(since(start));
  }
  state.SetLabel(view);
  bench::report(std::string(view) + " cached (median)", medianMs(ms), 1, "ms");
}
BENCHMARK(BM_WealthViewCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The simulator's whole answer (series, yearly chart, time to the target) for 50 years monthly.
void BM_CompoundSimulator50Years(benchmark::State& state) {
  // Only the household's engine is used, to reach the operation through api::call as the face
  // would.
  WealthHousehold& h = household();
  // Fifty years month by month is 600 monthly steps; the target of 1,000,000 also makes the answer
  // include the time to reach it.
  json::value args = json::object{{"initial", 1000},  {"monthly", 500}, {"annualRate", 12}, {"years", 50},
                                  {"inflation", 4.5}, {"growth", 3},    {"target", 1000000}};
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, "simulateCompound", args));
    ms.push_back(since(start));
  }
  bench::report("simulateCompound 50 years monthly (median)", medianMs(ms), 5, "ms");
}
BENCHMARK(BM_CompoundSimulator50Years)->Unit(benchmark::kMicrosecond);

}  // namespace
