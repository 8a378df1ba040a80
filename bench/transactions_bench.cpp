// The transactions page's view model on the large household, one month: cold (a new day, so the plan
// and the month's rows are computed again) and a filter change (the month's rows are kept; a new search
// text filters them again).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/engine_household.h"
#include "bench/report.h"
#include "engine/api/registry.h"

namespace {

using namespace lorva;

void BM_TransactionsViewCold(benchmark::State& state) {
  bench::timeOpCold(state, "view.transactions", json::object{{"month", "2026-11"}}, "view.transactions", 30);
}
BENCHMARK(BM_TransactionsViewCold)->Unit(benchmark::kMillisecond);

void BM_TransactionsFilterChange(benchmark::State& state) {
  Engine& engine = bench::EngineHousehold::shared().engine();
  api::call(engine, "view.transactions", json::object{{"month", "2026-11"}});
  const char* const searches[] = {"mercado", "uber", "farm", "posto", "pix", "a", "ifood", "luz"};
  bench::Timings timings;
  size_t i = 0;
  for (auto _ : state) {
    // A search never asked before (the answer is cached per filter set).
    json::value args = json::object{{"month", "2026-11"},
                                    {"search", std::string(searches[i % 8]) + std::to_string(i / 8)},
                                    {"chip", i % 2 ? "gastos" : "todos"}};
    ++i;
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(engine, "view.transactions", args));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  bench::report("view.transactions filter change (median)", timings.median(), 10, "ms");
}
BENCHMARK(BM_TransactionsFilterChange)->Unit(benchmark::kMillisecond);

}  // namespace
