// The installment purchases found in the statement of the large household (60,000 transactions), as
// "Revisar extrato" and the home card ask for them after every change.
#include <benchmark/benchmark.h>

#include "bench/engine_household.h"
#include "bench/household.h"
#include "bench/report.h"
#include "engine/reconcile/installment_candidates.h"

namespace {

using namespace lorva;

void BM_StatementPurchases(benchmark::State& state) {
  static const json::value doc = bench::householdDocument();
  bench::Timings timings;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(statementPurchases(doc, "2026-12-14"));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  bench::report("installment purchases found in the statement (median)", timings.median(), 30, "ms");
}
BENCHMARK(BM_StatementPurchases)->Unit(benchmark::kMillisecond);

}  // namespace
