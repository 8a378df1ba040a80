// Statement import into the large household: a 10,000-row OFX and a 10,000-row CSV read from their
// bytes, classified against the household's 60,000 transactions, turned into transactions and applied
// to the document as one upsertMany, against the target of 100 ms each. The save is left out: the
// store here keeps the document in memory only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/household.h"
#include "bench/report.h"
#include "engine/import/import_review.h"
#include "engine/import/statement.h"
#include "engine/import/text_decoding.h"
#include "engine/platform/clock.h"
#include "engine/runtime/events.h"
#include "engine/runtime/store.h"

namespace {

using namespace lorva;

// Row count for both generated statements. dateOf cycles through 336 distinct dates, so rows share
// dates after that.
constexpr int kRows = 10000;

// Merchants as statements name them; a third of the rows carry a reference that makes them unique.
const char* const kMerchants[] = {
    "PADARIA PAO QUENTE", "SUPERMERCADO BOM PRECO", "POSTO ESTRELA",     "FARMACIA CENTRAL", "PIX ENVIADO MARIA SILVA",
    "PIX RECEBIDO JOAO",  "RESTAURANTE SABOR",      "APP DE TRANSPORTE", "STREAMING FILMES", "CONTA DE LUZ",
    "ACADEMIA FORTE",     "LOJA DE ROUPAS",         "PET SHOP AMIGO",    "TARIFA PACOTE",    "SALARIO"};

// Merchants repeat every 15 rows, and every third row gets a reference, so i = 3 gives FARMACIA
// CENTRAL REF 100003.
std::string description(int i) {
  std::string d = kMerchants[i % (sizeof kMerchants / sizeof *kMerchants)];
  if (i % 3 == 0) d += " REF " + std::to_string(100000 + i);
  return d;
}

// Day and month come from the row index: i = 30 gives month 2, day 3. The format receives day,
// month and year in that order, so the OFX format reorders them with POSIX positional specifiers.
std::string dateOf(int i, const char* format) {
  char buf[32];
  int month = 1 + (i / 28) % 12, day = 1 + i % 28;
  std::snprintf(buf, sizeof buf, format, day, month, 2026);
  return buf;
}

// Always negative, with comma decimals and two-digit cents: i = 905 gives -10,15.
std::string amountOf(int i) { return std::to_string(-(5 + i % 900)) + "," + std::to_string(10 + i % 90); }

// A title line and a header come before the semicolon-separated rows, and every balance is 0,00.
std::string csvFile() {
  std::string out = "Extrato de conta corrente\nData;Histórico;Valor;Saldo\n";
  for (int i = 0; i < kRows; ++i)
    out += dateOf(i, "%02d/%02d/%04d") + ";" + description(i) + ";" + amountOf(i) + ";0,00\n";
  return out;
}

std::string ofxFile() {
  std::string out =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<BANKMSGSRSV1>\n<STMTRS>\n<BANKTRANLIST>\n";
  for (int i = 0; i < kRows; ++i) {
    std::string date = dateOf(i, "%3$04d%2$02d%1$02d");
    // Each row's FITID is its index, so every OFX row has a different one.
    out += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" + date + "120000[-3:BRT]\n<TRNAMT>" + amountOf(i) + "\n<FITID>" +
           std::to_string(i) + "\n<MEMO>" + description(i) + "\n";
  }
  return out + "</BANKTRANLIST>\n</STMTRS>\n</BANKMSGSRSV1>\n</OFX>\n";
}

// One household kept in memory under a fixed clock; account names the institution that imported
// rows go to.
struct Household {
  FixedClock clock{1797242400000};
  EventBus events;
  Store store{clock, events, nullptr};
  std::string account;
  Household() {
    // load runs before the document is replaced.
    store.load();
    store.replaceData(bench::householdDocument());
    // Keeps the last non-card institution, which in the generated document is the tenth account.
    for (const json::value& inst : json::getArray(store.data(), "institutions"))
      if (json::getText(inst, "kind") != "card") account = json::getText(inst, "id");
  }
};

Household& household() {
  // Built on first use and shared by both benchmarks, so both import into the same store.
  static Household h;
  return h;
}

// Reads, classifies and imports the file; then takes the imported rows away again, untimed.
void importOnce(benchmark::State& state, const std::string& name, const std::string& bytes, std::vector<double>& ms) {
  Household& h = household();
  // The timed span runs from decoding the bytes through upsertMany, and its milliseconds are also
  // kept apart for the median.
  auto start = std::chrono::steady_clock::now();
  std::string text = decodeStatementBytes(bytes);
  ParsedStatement parsed = parseStatement(name, text);
  std::vector<ReviewRow> review = reviewStatement(parsed.rows, h.store.data(), {h.account, false});
  json::array records = importedTransactions(review, h.account);
  h.store.upsertMany("transactions", records, false);
  ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  // Paused so the removal stays out of the library's own timing.
  state.PauseTiming();
  size_t added = records.size();
  h.store.change({"transactions"}, true, [&](json::object& doc) {
    json::array& list = doc["transactions"].get_array();
    // Takes as many transactions off the end of the array as were imported, so each run starts
    // from the same household size.
    list.erase(list.end() - static_cast<std::ptrdiff_t>(added), list.end());
    return true;
  });
  state.counters["rows"] = static_cast<double>(added);
  state.ResumeTiming();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  // The vector is taken by value so nth_element can reorder it. With four values this returns the
  // third smallest, and with none it returns 0.
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void BM_ImportCsv10k(benchmark::State& state) {
  // Built once and reused by every run of this body.
  static const std::string bytes = csvFile();
  std::vector<double> ms;
  for (auto _ : state) importOnce(state, "extrato.csv", bytes, ms);
  // Called after each run of the body; report keeps only the last figure under this name.
  bench::report("import of a 10,000-row CSV, save apart (median)", median(ms), 100, "ms");
}

void BM_ImportOfx10k(benchmark::State& state) {
  static const std::string bytes = ofxFile();
  std::vector<double> ms;
  for (auto _ : state) importOnce(state, "extrato.ofx", bytes, ms);
  bench::report("import of a 10,000-row OFX, save apart (median)", median(ms), 100, "ms");
}

// Each benchmark runs for at least two seconds.
BENCHMARK(BM_ImportCsv10k)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImportOfx10k)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
