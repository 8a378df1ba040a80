// The registry page's view model on the large household: cold (a new day, so balances and the view are
// computed again) and cached (asked again at the same revision).
#include <benchmark/benchmark.h>

#include "bench/engine_household.h"

namespace {

using namespace lorva;

void BM_RegistryViewCold(benchmark::State& state) {
  bench::timeOpCold(state, "view.registry", json::object{}, "view.registry", 50);
}
BENCHMARK(BM_RegistryViewCold)->Unit(benchmark::kMillisecond);

void BM_RegistryViewCached(benchmark::State& state) {
  bench::timeOpCached(state, "view.registry", json::object{}, "view.registry", 1);
}
BENCHMARK(BM_RegistryViewCached)->Unit(benchmark::kMicrosecond);

}  // namespace
