// The bills page's view model on the large household, cold: a new day, so the plan and the view are
// computed again (asked for the fixed bills and for a variable kind, which also sums its spending).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/engine_household.h"

namespace {

using namespace lorva;

void BM_BillsViewCold(benchmark::State& state) {
  const char* kind = state.range(0) == 0 ? "fixed" : "essential";
  bench::timeOpCold(state, "view.bills", json::object{{"month", "2026-12"}, {"tipo", kind}},
                    std::string("view.bills ") + kind, 30);
}
BENCHMARK(BM_BillsViewCold)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
