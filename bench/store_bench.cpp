// Load, serialise and edit a large household document through the real store and SQLite file.
#include "bench/household.h"
#include "engine/runtime/store.h"
#include "engine/platform/clock.h"
#include "engine/platform/database.h"
#include "engine/runtime/database_document.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using namespace lorva;

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/lorva-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    text = envelopeOf(bench::householdDocument());
    Database::open(dir)->writeKv("lorva:data", text);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  std::string dir;
  std::string text;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

FixedClock clock_(1797242400000);
EventBus events_;

struct Opened {
  std::unique_ptr<Database> db;
  std::unique_ptr<Store> store;
};

Opened openStore() {
  Opened o;
  o.db = Database::open(fixture().dir);
  o.store = std::make_unique<Store>(clock_, events_, std::make_unique<DatabaseDocument>(*o.db));
  o.store->load();
  return o;
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    Opened o = openStore();
    benchmark::DoNotOptimize(o.store->data());
  }
  state.counters["MB"] = static_cast<double>(fixture().text.size()) / 1e6;
}

void BM_Serialise(benchmark::State& state) {
  Opened o = openStore();
  std::string text;
  for (auto _ : state) {
    text.clear();  // as the store does: one buffer, reused
    json::stringifyTo(text, o.store->data());
    benchmark::DoNotOptimize(text.data());
  }
}

// Steady state: the first edit after a load also pays for the save buffer's first pages (see the
// line printed before the benchmarks).
void BM_Edit(benchmark::State& state) {
  Opened o = openStore();
  o.store->upsert("transactions", json::object{{"id", "bench-edit"}, {"amount", 0}}, false);
  double amount = 1;
  for (auto _ : state) {
    amount += 0.01;
    o.store->upsert("transactions",
                    json::object{{"id", "bench-edit"}, {"date", "2026-12-14"}, {"description", "Padaria"},
                                 {"amount", amount}, {"type", "expense"}},
                    false);
  }
}

void BM_WriteText(benchmark::State& state) {
  auto db = Database::open(fixture().dir);
  for (auto _ : state) db->writeKv("lorva:bench", fixture().text);
}

BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Edit)->Unit(benchmark::kMillisecond)->MinTime(2);

// Peak memory of a process that only loads the document and makes one edit, against the text size.
void reportPeakMemory() {
  Fixture& f = fixture();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    long before = 0;
    double firstEditMs = 0;
    {
      rusage r{};
      getrusage(RUSAGE_SELF, &r);
      before = r.ru_maxrss;
    }
    Opened o = openStore();
    auto start = std::chrono::steady_clock::now();
    o.store->upsert("transactions", json::object{{"id", "x"}, {"amount", 1}}, false);
    firstEditMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    long kb[3] = {before, r.ru_maxrss, static_cast<long>(firstEditMs * 1000)};
    (void)!write(pipeFds[1], kb, sizeof kb);
    _exit(0);
  }
  close(pipeFds[1]);
  long kb[3] = {0, 0, 0};
  (void)!read(pipeFds[0], kb, sizeof kb);
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  double textMb = static_cast<double>(f.text.size()) / (1024 * 1024);
  double grownMb = static_cast<double>(kb[1] - kb[0]) / 1024;
  std::printf("document text: %.1f MiB; peak memory for load + one edit: %.1f MiB (%.1fx the text); "
              "first edit after load: %.0f ms\n",
              textMb, grownMb, grownMb / textMb, static_cast<double>(kb[2]) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  fixture();
  reportPeakMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
