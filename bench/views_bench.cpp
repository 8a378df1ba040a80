// The screens' view models on the large household, through the operations the face calls: cold (a new
// day, so the plan and the view are computed again) and cached (asked again at the
// same revision). Also the Brotli size of what the home route loads: index.html's script and style
// sheets and every module the home page imports, as embedded in the program.
#include <benchmark/benchmark.h>

#include <functional>
#include <regex>
#include <set>
#include <string>

#include "bench/engine_household.h"
#include "bench/report.h"
#include "server/web_files.h"

namespace {

using namespace lorva;

const char* const kViews[] = {"view.home", "view.month", "view.calendar"};

void BM_ViewCold(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCold(state, view, json::object{{"month", "2026-12"}}, view, 50);
}
BENCHMARK(BM_ViewCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ViewCached(benchmark::State& state) {
  const char* view = kViews[state.range(0)];
  bench::timeOpCached(state, view, json::object{{"month", "2026-12"}}, view, 1);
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
