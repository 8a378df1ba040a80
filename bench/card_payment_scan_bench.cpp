// The card-payment scan of the reconciliation pass over the large household made to pay its cards:
// cards of four banks connected with their bank invoices, an invoice bill per bank, and one account
// debit in forty an invoice payment (by text, by a bare Pix to the bank, or split in parts).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/engine_household.h"
#include "bench/household.h"
#include "bench/report.h"
#include "engine/core/money.h"
#include "engine/reconcile/card_payment_scan.h"
#include "engine/reconcile/reconcile_scope.h"

namespace {

using namespace lorva;

constexpr const char* kToday = "2026-12-14";
const char* const kBrands[] = {"nubank", "itau", "bradesco", "inter"};
const char* const kNames[] = {"Nubank", "Itau", "Bradesco", "Inter"};

const json::value& payingHousehold() {
  static const json::value doc = [] {
    json::value d = bench::householdDocument();
    json::object& root = d.get_object();
    size_t n = 0;
    for (json::value& inst : root["institutions"].get_array())
      if (json::getText(inst, "kind") == "card") inst.get_object()["brand"] = kBrands[n++ % 4];
    json::array& bills = root["bills"].get_array();
    for (int b = 0; b < 4; ++b)
      bills.push_back(json::object{{"id", std::string("fatura-") + kBrands[b]},
                                   {"name", std::string("Fatura ") + kNames[b]},
                                   {"amount", 1500},
                                   {"dueDay", 10},
                                   {"recurrence", "monthly"},
                                   {"start", "2020-01"},
                                   {"categoryId", "c-fatura"},
                                   {"paid", json::object{}},
                                   {"overrides", json::object{}}});
    size_t k = 0;
    for (json::value& v : root["transactions"].get_array()) {
      json::object& tx = v.get_object();
      if (json::getText(tx, "type") != "expense" || ++k % 40) continue;
      std::string bank = kNames[(k / 40) % 4];
      const char* texts[] = {"Pagamento fatura ", "Pix enviado ", "PGTO CARTAO CREDITO "};
      tx["description"] = texts[(k / 160) % 3] + bank;
      tx["amount"] = roundCents(json::getNumber(tx, "amount") + 0.37);
    }
    return d;
  }();
  return doc;
}

void BM_CardPaymentScan(benchmark::State& state) {
  const json::value& doc = payingHousehold();
  ReconcileScope scope(doc.get_object(), kToday);
  bench::Timings timings;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(cardPaymentScan(doc, scope));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  bench::report("card-payment scan of the pass, a household paying four connected cards (median)", timings.median(), 0,
                "ms");
}
BENCHMARK(BM_CardPaymentScan)->Unit(benchmark::kMillisecond);

}  // namespace
