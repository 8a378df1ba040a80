// The income, budget and goals pages' view models on the large household, through the operations the
// face calls: cold (a new day, so the plan and the view are computed again) and cached (asked again at
// the same revision).
#include <benchmark/benchmark.h>

#include <string_view>

#include "bench/engine_household.h"

namespace {

using namespace lorva;

const char* const kViews[] = {"view.income", "view.budget", "view.goals"};

json::value argsOf(const char* view) {
  return std::string_view(view) == "view.goals" ? json::object{} : json::object{{"month", "2026-12"}};
}

void BM_PlanPageCold(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCold(state, view, argsOf(view), view, 30);
}
BENCHMARK(BM_PlanPageCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_PlanPageCached(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCached(state, view, argsOf(view), view, 1);
}
BENCHMARK(BM_PlanPageCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
