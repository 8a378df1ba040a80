// Whole-process figures of the fronts, measured on the real binary: how long `lorva call todayIso '{}'`
// takes from exec to exit and how much memory it peaks at (targets: 20 ms, 15 MB), and what `lorva serve`
// holds with the large household open, idle and after ten changes (target: at most twice the idle figure),
// and after whole replacements of it.
#include "bench/household.h"
#include "bench/report.h"
#include "tests/support/raw_http.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace lorva;

struct Folder {
  Folder() {
    char tmpl[] = "/tmp/lorva-bench-fronts-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

// Starts the binary with `args`; stdout goes to `stdoutFd` (or /dev/null when -1), stderr to /dev/null.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
  std::vector<std::string> all{LORVA_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

double statusFieldMb(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024;
  }
  return 0;
}

// The peak resident memory (VmHWM) of the binary run with `args`, read when it stops at its exit under
// ptrace. wait4's ru_maxrss cannot tell it: a child counts the memory of this process, which it shares
// until it execs.
double peakResidentMb(const std::vector<std::string>& args) {
  std::vector<std::string> all{LORVA_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC));
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  double peak = 0;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int event = status >> 16;
    if (event == PTRACE_EVENT_EXIT) peak = statusFieldMb(pid, "VmHWM:");
    int signal = event == 0 && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0;
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  return peak;
}

void BM_CallTodayIsoWholeProcess(benchmark::State& state) {
  Folder data;  // empty: the figure is the program's own start, not the loading of a document
  const std::vector<std::string> args{"call", "todayIso", "{}", "--data-dir", data.path};
  std::vector<double> walls;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = spawn(args);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("lorva call todayIso failed");
      return;
    }
    walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime(walls.back());
  }
  std::sort(walls.begin(), walls.end());
  double peak = peakResidentMb(args);
  state.counters["peak_MB"] = peak;
  bench::report("lorva call todayIso '{}', whole process (median)", walls[walls.size() / 2] * 1000, 20, "ms");
  bench::report("lorva call todayIso '{}', peak resident memory", peak, 15, "MB");
}
BENCHMARK(BM_CallTodayIsoWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// `lorva serve` over a data folder holding the large household; stopped (TERM) when destroyed.
struct Server {
  explicit Server(const std::string& dataDir) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid = spawn({"serve", "--data-dir", dataDir, "--now", "2026-12-14T10:00:00"}, fds[1]);
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    auto colon = line.rfind(':');
    auto token = line.find("?token=");
    if (colon == std::string::npos || token == std::string::npos) return;
    port = std::atoi(line.c_str() + colon + 1);
    secret = line.substr(token + 7);
  }
  ~Server() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  int call(const std::string& op, const std::string& body) const {
    testing::RawConnection connection(port);
    if (!connection.send(testing::postRequest(port, secret, "/api/call/" + op, body))) return 0;
    return testing::statusOf(connection.response(std::chrono::minutes(2)));
  }
  pid_t pid = -1;
  int port = 0;
  std::string secret;
};

void BM_ServeMemoryWithTheLargeHousehold(benchmark::State& state) {
  Folder data;
  std::string argument = data.path + "/replace.json";
  std::ofstream(argument) << "{\"document\":" << json::stringify(bench::householdDocument()) << "}\n";
  for (auto _ : state) {
    state.PauseTiming();
    pid_t filler = spawn({"call", "replaceData", "@" + argument, "--data-dir", data.path});
    int status = 0;
    waitpid(filler, &status, 0);
    Server server(data.path);
    // The household is open once a page has asked for its month: the document is loaded on first need.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || server.port == 0 ||
        server.call("monthSummary", R"({"month":"2026-12"})") != 200) {
      state.SkipWithError("could not start lorva serve over the household");
      return;
    }
    double idle = statusFieldMb(server.pid, "VmRSS:");
    state.ResumeTiming();
    for (int i = 0; i < 10; ++i) {
      std::string record =
          R"({"collection":"goals","record":{"id":"bench-)" + std::to_string(i) + R"(","name":"Meta","target":1000}})";
      if (server.call("upsert", record) != 200) {
        state.SkipWithError("an upsert failed");
        return;
      }
    }
    state.PauseTiming();
    double after = statusFieldMb(server.pid, "VmRSS:");
    // Whole replacements: the largest transient work a request brings (a 16 MB body and its parsed form).
    std::ifstream in(argument);
    std::string replacement((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < 3; ++i) {
      if (server.call("replaceData", replacement) != 200) {
        state.SkipWithError("a replaceData failed");
        return;
      }
    }
    double replaced = statusFieldMb(server.pid, "VmRSS:");
    state.counters["idle_MB"] = idle;
    state.counters["after_ten_changes_MB"] = after;
    state.counters["after_three_replacements_MB"] = replaced;
    bench::report("lorva serve, household open, idle", idle, 0, "MB");
    bench::report("lorva serve after ten changes", after / idle, 2, "× idle", std::to_string(int(after)) + " MB");
    bench::report("lorva serve after three whole replacements", replaced / idle, 0, "× idle",
                  std::to_string(int(replaced)) + " MB");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ServeMemoryWithTheLargeHousehold)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
