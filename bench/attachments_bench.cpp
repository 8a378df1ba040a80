// A 12-megapixel camera photo reduced before it is kept: the time of one reduction, and the peak memory
// a process grows by while reducing it (measured in a child process, so nothing else counts).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bench/engine_household.h"
#include "bench/report.h"
#include "engine/platform/image_reduction.h"
#include "tests/support/test_images.h"

namespace {

using namespace lorva;

// Noise compresses badly, so this is as large as a real photo of that size gets (about 4,000 × 3,000).
const std::string& cameraPhoto() {
  static const std::string bytes = testing::makeJpeg(4000, 3000, testing::testPixels(4000, 3000, 7), 90, 6);
  return bytes;
}

void BM_ReduceCameraPhoto(benchmark::State& state) {
  const std::string& photo = cameraPhoto();
  bench::Timings timings;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(reduceImage(photo));
    timings.add(std::chrono::steady_clock::now() - start);
  }
  state.counters["photo_mb"] = static_cast<double>(photo.size()) / (1024 * 1024);
  bench::report("reducing a 12-megapixel JPEG (median)", timings.median(), 400, "ms");
}
BENCHMARK(BM_ReduceCameraPhoto)->Unit(benchmark::kMillisecond);

void BM_ReduceCameraPhotoMemory(benchmark::State& state) {
  const std::string& photo = cameraPhoto();
  long grownKb = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) return state.SkipWithError("pipe");
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      rusage r{};
      getrusage(RUSAGE_SELF, &r);
      long before = r.ru_maxrss;
      benchmark::DoNotOptimize(reduceImage(photo));
      getrusage(RUSAGE_SELF, &r);
      long grown = r.ru_maxrss - before;
      (void)!write(fds[1], &grown, sizeof grown);
      _exit(0);
    }
    close(fds[1]);
    (void)!read(fds[0], &grownKb, sizeof grownKb);
    close(fds[0]);
    waitpid(child, nullptr, 0);
  }
  bench::report("peak memory while reducing a 12-megapixel JPEG", static_cast<double>(grownKb) / 1024, 200, "MiB");
}
BENCHMARK(BM_ReduceCameraPhotoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
