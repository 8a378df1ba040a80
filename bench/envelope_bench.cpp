// Sealing and opening the large household document as a synchronised copy: payload, PBKDF2 (310,000
// rounds) and AES-256-GCM. The key derivation dominates; the fingerprint is measured beside it.
#include "bench/household.h"
#include "engine/core/json.h"
#include "engine/sync/compare.h"
#include "engine/sync/envelope.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lorva;

const std::string& payloadText() {
  static const std::string text = json::stringify(json::object{
      {"format", "lorva-sync"}, {"v", 2}, {"data", bench::householdDocument()}, {"secrets", json::object{}}});
  return text;
}

void BM_SealHousehold(benchmark::State& state) {
  const std::string& text = payloadText();
  for (auto _ : state) benchmark::DoNotOptimize(json::stringify(sync::encryptText(text, "senha-de-bench"), 1));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SealHousehold)->Unit(benchmark::kMillisecond);

void BM_OpenHousehold(benchmark::State& state) {
  json::value envelope = sync::encryptText(payloadText(), "senha-de-bench");
  for (auto _ : state) benchmark::DoNotOptimize(sync::decryptEnvelope(envelope, "senha-de-bench"));
}
BENCHMARK(BM_OpenHousehold)->Unit(benchmark::kMillisecond);

void BM_FingerprintHousehold(benchmark::State& state) {
  json::value doc = bench::householdDocument();
  for (auto _ : state) benchmark::DoNotOptimize(sync::fingerprint(doc));
}
BENCHMARK(BM_FingerprintHousehold)->Unit(benchmark::kMillisecond);

}  // namespace
