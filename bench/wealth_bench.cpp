// The investments and debts pages' view models on the large household, cold (another day, so they are
// computed again) and cached (asked again at the same revision), and the compound simulator for 50
// years month by month.
#include <benchmark/benchmark.h>

#include "bench/engine_household.h"
#include "bench/report.h"
#include "engine/api/registry.h"

namespace {

using namespace lorva;

const char* const kViews[] = {"view.investments", "view.debts", "view.debtPayoff"};

void BM_WealthViewCold(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCold(state, view, json::object{}, view, 30);
}
BENCHMARK(BM_WealthViewCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_WealthViewCached(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCached(state, view, json::object{}, view, 1);
}
BENCHMARK(BM_WealthViewCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The simulator's whole answer (series, yearly chart, time to the target) for 50 years monthly.
void BM_CompoundSimulator50Years(benchmark::State& state) {
  Engine& engine = bench::EngineHousehold::shared().engine();
  json::value args = json::object{{"initial", 1000},  {"monthly", 500}, {"annualRate", 12}, {"years", 50},
                                  {"inflation", 4.5}, {"growth", 3},    {"target", 1000000}};
  bench::Timings timings;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(engine, "simulateCompound", args));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  bench::report("simulateCompound 50 years monthly (median)", timings.median(), 5, "ms");
}
BENCHMARK(BM_CompoundSimulator50Years)->Unit(benchmark::kMicrosecond);

}  // namespace
