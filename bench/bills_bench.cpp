// The bills page's view model on the large household, cold: a new day, so the plan and the view are
// computed again (asked for the fixed bills and for a variable kind, which also sums its spending).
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

void BM_BillsViewCold(benchmark::State& state) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lorva-bills-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  {
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    Engine engine(options);
    api::call(engine, "replaceData", json::object{{"document", bench::householdDocument()}});
    const char* kind = state.range(0) == 0 ? "fixed" : "essential";
    json::value args = json::object{{"month", "2026-12"}, {"tipo", kind}};
    std::vector<double> ms;
    bool nextDay = false;
    for (auto _ : state) {
      state.PauseTiming();
      nextDay = !nextDay;  // another day: nothing cached, nothing written
      clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
      state.ResumeTiming();
      auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(api::call(engine, "view.bills", args));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.SetLabel(kind);
    bench::report(std::string("view.bills ") + kind + " cold (median)", ms[ms.size() / 2], 30, "ms");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BillsViewCold)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
