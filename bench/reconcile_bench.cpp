// The reconciliation pass over the large household (60,000 transactions): once on the document as it
// loads, and again after one transaction was edited, as the background job runs after every change.
#include <benchmark/benchmark.h>

#include "bench/engine_household.h"
#include "bench/household.h"
#include "bench/report.h"
#include "engine/reconcile/reconcile.h"

namespace {

using namespace lorva;

constexpr const char* kToday = "2026-12-14";

// The household after a first pass: what the job sees once it has settled.
const json::value& settled() {
  static const json::value doc = [] {
    json::value d = bench::householdDocument();
    reconcileDocument(d, kToday);
    return d;
  }();
  return doc;
}

void BM_ReconcileCold(benchmark::State& state) {
  static const json::value fresh = bench::householdDocument();
  bench::Timings timings;
  for (auto _ : state) {
    state.PauseTiming();
    json::value doc = fresh;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(reconcileDocument(doc, kToday));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  bench::report("reconciliation pass, cold (median)", timings.median(), 150, "ms");
}
BENCHMARK(BM_ReconcileCold)->Unit(benchmark::kMillisecond);

void BM_ReconcileAfterOneEdit(benchmark::State& state) {
  bench::Timings timings;
  for (auto _ : state) {
    state.PauseTiming();
    json::value doc = settled();
    json::array& txs = doc.get_object()["transactions"].get_array();
    json::object& last = txs[txs.size() - 1].get_object();
    last["description"] = "Pix enviado Joao Silva";
    last["amount"] = json::getNumber(last, "amount") + 1;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(reconcileDocument(doc, kToday));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  bench::report("reconciliation pass after one edited transaction (median)", timings.median(), 20, "ms");
}
BENCHMARK(BM_ReconcileAfterOneEdit)->Unit(benchmark::kMillisecond);

}  // namespace
