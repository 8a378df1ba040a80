// The cards page's and the purchases planner's view models on the large household: cold (a new day, so
// the plan and the view are computed again) and cached (the same state asked again).
#include <benchmark/benchmark.h>

#include "bench/engine_household.h"

namespace {

using namespace lorva;

const char* const kViews[] = {"view.cards", "view.purchases"};

void BM_CardPagesCold(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCold(state, view, json::object{{"month", "2026-12"}}, view, 30);
}
BENCHMARK(BM_CardPagesCold)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_CardPagesCached(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCached(state, view, json::object{{"month", "2026-12"}}, view, 1);
}
BENCHMARK(BM_CardPagesCached)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
