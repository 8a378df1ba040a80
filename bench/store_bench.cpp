// Load and edit a large household document through the real store and SQLite file, against the targets:
// one edit (upsert + durable save) ≤ 5 ms, the first edit after a load ≤ 50 ms, a load ≤ 0.5 × V8's
// JSON.parse of the same text (Node, measured in the same run), peak memory for load + one edit ≤ 3 × the
// text.
#include "bench/household.h"
#include "bench/report.h"
#include "engine/core/data_envelope.h"
#include "engine/platform/clock.h"
#include "engine/platform/database.h"
#include "engine/runtime/database_document.h"
#include "engine/runtime/store.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

using namespace lorva;

FixedClock clock_(1797242400000);
EventBus events_;

struct Opened {
  std::unique_ptr<Database> db;
  std::unique_ptr<Store> store;
};

Opened openStore(const std::string& dir) {
  Opened o;
  o.db = Database::open(dir);
  o.store = std::make_unique<Store>(clock_, events_, std::make_unique<DatabaseDocument>(*o.db));
  o.store->load();
  return o;
}

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/lorva-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    json::value doc = bench::householdDocument();
    text = json::stringify(doc);
    Opened o = openStore(dir);
    o.store->replaceData(std::move(doc));
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  std::string dir;
  std::string text;  // the document's JSON text, for its size and for V8
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    Opened o = openStore(fixture().dir);
    benchmark::DoNotOptimize(o.store->data());
  }
  state.counters["MB"] = static_cast<double>(fixture().text.size()) / 1e6;
}

void BM_Serialise(benchmark::State& state) {
  Opened o = openStore(fixture().dir);
  std::string text;
  for (auto _ : state) {
    text.clear();
    json::stringifyTo(text, o.store->data());
    benchmark::DoNotOptimize(text.data());
  }
}

// Steady state: one transaction's upsert and its durable commit.
void BM_Edit(benchmark::State& state) {
  Opened o = openStore(fixture().dir);
  o.store->upsert("transactions", json::object{{"id", "bench-edit"}, {"date", "2026-12-14"}, {"amount", 0}}, false);
  double amount = 1;
  for (auto _ : state) {
    amount += 0.01;
    o.store->upsert("transactions",
                    json::object{{"id", "bench-edit"},
                                 {"date", "2026-12-14"},
                                 {"description", "Padaria"},
                                 {"amount", amount},
                                 {"type", "expense"}},
                    false);
  }
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Edit)->Unit(benchmark::kMillisecond)->MinTime(2);

// A process that only loads the document and makes one edit: its peak memory against the text size, and
// how long that first edit took.
void reportLoadAndFirstEdit() {
  Fixture& f = fixture();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    long before = r.ru_maxrss;
    Opened o = openStore(f.dir);
    auto start = std::chrono::steady_clock::now();
    o.store->upsert("transactions", json::object{{"id", "x"}, {"date", "2026-12-14"}, {"amount", 1}}, false);
    double firstEditMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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
  bench::report(
      "peak memory, load + one edit", grownMb / textMb, 3.0, "× the text",
      std::to_string(grownMb).substr(0, 5) + " MiB for " + std::to_string(textMb).substr(0, 5) + " MiB of text");
  bench::report("first edit after a load", static_cast<double>(kb[2]) / 1000, 50, "ms");
}

// V8's JSON.parse of the same text, best of a few runs, and our load (best of as many).
void reportLoadAgainstV8() {
  Fixture& f = fixture();
  std::string file = f.dir + "/document.json";
  std::ofstream(file) << f.text;
  std::string script =
      "const t=require('fs').readFileSync(process.argv[1],'utf8');let b=1e9;"
      "for(let i=0;i<7;i++){const s=process.hrtime.bigint();JSON.parse(t);"
      "b=Math.min(b,Number(process.hrtime.bigint()-s)/1e6)}console.log(b)";
  std::string command = "node -e \"" + script + "\" " + file;
  FILE* p = popen(command.c_str(), "r");
  double v8 = 0;
  if (!p || std::fscanf(p, "%lf", &v8) != 1) v8 = 0;
  if (p) pclose(p);
  double best = 1e9;
  for (int i = 0; i < 7; ++i) {
    auto start = std::chrono::steady_clock::now();
    Opened o = openStore(f.dir);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (v8 <= 0) return bench::report("load (V8 not measured)", best, 0, "ms");
  bench::report("load against V8's JSON.parse of the same text", best / v8, 0.5, "×",
                std::to_string(best).substr(0, 5) + " ms against " + std::to_string(v8).substr(0, 5) + " ms");
}

}  // namespace

int main(int argc, char** argv) {
  // The browser timings (bench/face_timing.mjs) open the same household through `lorva serve`.
  if (argc == 3 && std::string_view(argv[1]) == "--write-household") {
    std::ofstream(argv[2]) << json::stringify(bench::householdDocument()) << "\n";
    return 0;
  }
  fixture();
  reportLoadAndFirstEdit();
  reportLoadAgainstV8();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::printReports();
  return 0;
}
