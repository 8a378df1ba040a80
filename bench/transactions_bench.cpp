// The transactions page's view model on the large household, one month: cold (a new day, so the plan
// and the month's rows are computed again) and a filter change (the month's rows are kept; a new search
// text filters them again).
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

// One engine over the large household, kept in its own temporary folder and shared by both
// benchmarks through household(); the struct keeps the FixedClock it hands the engine so that
// touch() can move the engine's day later.
struct TransactionsHousehold {
  std::filesystem::path dir;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  std::unique_ptr<Engine> engine;
  // Which of the two days the clock shows now; touch() flips it, so consecutive calls alternate
  // between 2026-12-15 and 2026-12-14 and each call lands on a day other than the previous one.
  bool nextDay = false;

  TransactionsHousehold() {
    // The process id in the folder name keeps two runs at the same time from sharing, and then
    // deleting, one folder.
    dir = std::filesystem::temp_directory_path() / ("lorva-transactions-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    engine = std::make_unique<Engine>(options);
    // The household enters through the same replaceData operation the face calls, so the engine
    // stores and plans it as it would a real document.
    api::call(*engine, "replaceData", json::object{{"document", bench::householdDocument()}});
  }
  ~TransactionsHousehold() {
    // The destructor body runs before any member is destroyed, so without this reset the engine
    // would still be alive while its folder is removed.
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  void touch() {
    nextDay = !nextDay;
    clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
  }
};

TransactionsHousehold& household() {
  static TransactionsHousehold h;
  return h;
}

// Takes the samples by value, because nth_element reorders them; for an even count it returns the
// upper of the two middle values (4 samples give index 2), and 0 when there are none.
double median(std::vector<double> ms) {
  if (ms.empty()) return 0;
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  return ms[ms.size() / 2];
}

void BM_TransactionsViewCold(benchmark::State& state) {
  TransactionsHousehold& h = household();
  json::value args = json::object{{"month", "2026-11"}};
  std::vector<double> ms;
  for (auto _ : state) {
    // Moving the clock is left out of the benchmark's own time; the median below uses only the
    // span timed around the call.
    state.PauseTiming();
    h.touch();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, "view.transactions", args));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  bench::report("view.transactions cold (median)", median(ms), 30, "ms");
}
BENCHMARK(BM_TransactionsViewCold)->Unit(benchmark::kMillisecond);

void BM_TransactionsFilterChange(benchmark::State& state) {
  TransactionsHousehold& h = household();
  // One call before the loop builds the month's rows, so the timed calls measure only the
  // filtering that a new search needs.
  api::call(*h.engine, "view.transactions", json::object{{"month", "2026-11"}});
  const char* const searches[] = {"mercado", "uber", "farm", "posto", "pix", "a", "ifood", "luz"};
  std::vector<double> ms;
  size_t i = 0;
  for (auto _ : state) {
    // A search never asked before (the answer is cached per filter set).
    json::value args = json::object{{"month", "2026-11"},
                                    {"search", std::string(searches[i % 8]) + std::to_string(i / 8)},
                                    {"chip", i % 2 ? "gastos" : "todos"}};
    ++i;
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, "view.transactions", args));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The filter change has a 10 ms target, a third of the cold view's 30 ms.
  bench::report("view.transactions filter change (median)", median(ms), 10, "ms");
}
BENCHMARK(BM_TransactionsFilterChange)->Unit(benchmark::kMillisecond);

}  // namespace
