// The screens' view models on the large household, through the operations the face calls: cold (a new
// day, so the plan and the view are computed again) and cached (asked again at the
// same revision). Also the Brotli size of what the home route loads: index.html's script and style
// sheets and every module the home page imports, as embedded in the program.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bench/household.h"
#include "bench/report.h"
#include "engine/api/registry.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "server/web_files.h"

namespace {

using namespace lorva;

struct Household {
  std::filesystem::path dir;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00"));
  std::unique_ptr<Engine> engine;
  bool nextDay = false;

  Household() {
    dir = std::filesystem::temp_directory_path() / ("lorva-views-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EngineOptions options;
    options.dataDir = dir.string();
    options.clock = clock;
    engine = std::make_unique<Engine>(options);
    api::call(*engine, "replaceData", json::object{{"document", bench::householdDocument()}});
  }
  ~Household() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
  // Another day: every cached plan and view is computed again, and nothing is written (an edit would
  // have the store save 15 MB in the background while the view is timed).
  void touch() {
    nextDay = !nextDay;
    clock->set(*parseLocalTime(nextDay ? "2026-12-15T10:00" : "2026-12-14T10:00"));
  }
};

Household& household() {
  static Household h;
  return h;
}

const char* const kViews[] = {"view.home", "view.month", "view.calendar"};

// The median wall time of the calls, for the table of figures against their targets.
class Timings {
 public:
  void add(std::chrono::steady_clock::duration d) {
    ms_.push_back(std::chrono::duration<double, std::milli>(d).count());
  }
  double median() {
    if (ms_.empty()) return 0;
    std::nth_element(ms_.begin(), ms_.begin() + ms_.size() / 2, ms_.end());
    return ms_[ms_.size() / 2];
  }

 private:
  std::vector<double> ms_;
};

void BM_ViewCold(benchmark::State& state) {
  Household& h = household();
  const char* view = kViews[state.range(0)];
  json::value args = json::object{{"month", "2026-12"}};
  Timings timings;
  for (auto _ : state) {
    state.PauseTiming();
    h.touch();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, view, args));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  state.SetLabel(view);
  bench::report(std::string(view) + " cold (median)", timings.median(), 50, "ms");
}
BENCHMARK(BM_ViewCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ViewCached(benchmark::State& state) {
  Household& h = household();
  const char* view = kViews[state.range(0)];
  json::value args = json::object{{"month", "2026-12"}};
  api::call(*h.engine, view, args);
  Timings timings;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(api::call(*h.engine, view, args));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  state.SetLabel(view);
  bench::report(std::string(view) + " cached (median)", timings.median(), 1, "ms");
}
BENCHMARK(BM_ViewCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The embedded files the home route needs, following the static imports of the entry script and of
// the home page's module: their compressed sizes, summed (fonts apart).
void BM_HomeRouteBrotliBytes(benchmark::State& state) {
  std::set<std::string> seen;
  std::size_t bytes = 0;
  std::function<void(const std::string&)> take = [&](const std::string& path) {
    const server::WebFile* file = server::findWebFile(path);
    if (!file || !seen.insert(path).second) return;
    bytes += file->brotliSize;
    if (!path.ends_with(".js")) return;
    static const std::regex imported(R"re((?:from|import)\s*"\.{1,2}/([^"]+\.js)")re");
    std::string text = server::decompress(*file);
    std::string folder = path.substr(0, path.rfind('/'));
    for (std::sregex_iterator it(text.begin(), text.end(), imported), end; it != end; ++it) {
      std::string target = (*it)[1];
      std::string base = (*it)[0].str().find("../") != std::string::npos ? folder.substr(0, folder.rfind('/')) : folder;
      take(base + "/" + target);
    }
  };
  std::string html = server::decompress(*server::findWebFile("/index.html"));
  take("/index.html");
  static const std::regex linked(R"re((?:src|href)="([^"]+\.(?:js|css))")re");
  for (std::sregex_iterator it(html.begin(), html.end(), linked), end; it != end; ++it) take("/" + (*it)[1].str());
  for (const server::WebFile& f : server::webFiles())
    if (std::string_view(f.path).find("/home_page-") != std::string_view::npos) take(f.path);
  for (auto _ : state) benchmark::DoNotOptimize(bytes);
  state.counters["brotli_kb"] = static_cast<double>(bytes) / 1024;
  state.counters["files"] = static_cast<double>(seen.size());
  bench::report("home route's JavaScript + CSS, Brotli (fonts apart)", static_cast<double>(bytes) / 1024, 150, "KB");
}
BENCHMARK(BM_HomeRouteBrotliBytes)->Iterations(1);

}  // namespace
