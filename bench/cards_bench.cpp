// The cards page's view model on the large household: cold (a new day, so the plan and the view are
// computed again) and cached (the same state asked again).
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

void BM_CardsView(benchmark::State& state) {
  bool cold = state.range(0) == 0;
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lorva-cards-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  {
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    Engine engine(options);
    api::call(engine, "replaceData", json::object{{"document", bench::householdDocument()}});
    json::value args = json::object{{"month", "2026-12"}};
    api::call(engine, "view.cards", args);
    std::vector<double> ms;
    bool nextDay = false;
    for (auto _ : state) {
      if (cold) {
        state.PauseTiming();
        nextDay = !nextDay;  // another day: nothing cached, nothing written
        clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
        state.ResumeTiming();
      }
      auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(api::call(engine, "view.cards", args));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.SetLabel(cold ? "cold" : "cached");
    bench::report(std::string("view.cards ") + (cold ? "cold" : "cached") + " (median)", ms[ms.size() / 2],
                  cold ? 30 : 1, "ms");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CardsView)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
