// lorva-server under load, as a whole process on this machine: 200 clients at once, each logging in,
// uploading a 1 MB envelope to its file store and downloading it again. Reports requests per second,
// the 99th-percentile latency of each kind of request, and errors and lost files (both must be 0).
#include "bench/report.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Declared here so that posix_spawn can hand the benchmark's own environment to the server
// process.
extern char** environ;

namespace {

using namespace lorva;
using Clock = std::chrono::steady_clock;

// Each of the 200 indices is one account and one thread, so account i uses email(i) and
// verifier(i) both at sign-up and at log-in.
constexpr int kClients = 200;
constexpr std::size_t kFileBytes = 1024 * 1024;

struct Server {
  Server() {
    char tmpl[] = "/tmp/lorva-bench-server-XXXXXX";
    // mkdtemp fills in the six X's in place and creates the folder; the server's data folder goes
    // inside it.
    dir = mkdtemp(tmpl);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // Listening on port 0 lets the system pick a free port, which the server then reports on its
    // first line of output.
    std::vector<std::string> args{LORVA_SERVER_BINARY, "--data-dir",        dir + "/data", "--listen",
                                  "127.0.0.1:0",       "--signups-per-day", "100000"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's stdout goes into the pipe and its stderr is discarded, so only the line read
    // below reaches the benchmark.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copy of the write end so the read below sees end-of-file if the server
    // exits without printing a line.
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(":([0-9]+)$"))) throw std::runtime_error("lorva-server: " + line);
    port = std::stoi(m[1]);
  }
  ~Server() {
    // The child is reaped before its folder is deleted, so the server is gone before its files
    // are.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);
  }
  // Returns the first six-digit code after "Lorva: " in any outbox message holding "To: <email>",
  // or an empty string when none matches; directory order is unspecified.
  std::string codeFor(const std::string& email) const {
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/data/outbox")) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      std::smatch m;
      std::string body = text.str();
      if (body.find("To: <" + email + ">") != std::string::npos &&
          std::regex_search(body, m, std::regex("Lorva: ([0-9]{6})")))
        return m[1];
    }
    return "";
  }
  std::string dir;
  pid_t pid = -1;
  int port = 0;
};

// Writes i + 1 as 64 zero-padded hex digits, so i = 0 gives 63 zeros and then "1"; the buffer
// holds 64 digits plus the terminator.
std::string verifier(int i) {
  char out[65];
  std::snprintf(out, sizeof out, "%064x", i + 1);
  return out;
}
std::string email(int i) { return "cliente" + std::to_string(i) + "@exemplo.com"; }
// Its quotes are already escaped, so it can sit inside the sign-up body as a JSON string value.
const std::string kWrapped = R"({\"format\":\"lorva-encrypted\",\"data\":\"x\"})";

// The session token of a sign-up or log-in answer; empty when there is none.
std::string tokenOf(const std::string& body) {
  std::smatch m;
  return std::regex_search(body, m, std::regex(R"re("token":"([^"]+)")re")) ? m[1].str() : "";
}

// Nearest rank by index floor(p·n), clamped to the last element, on a sorted copy. With 200
// samples and p = 0.99, the index is 198, the second-largest value.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

void BM_AccountServerUnderLoad(benchmark::State& state) {
  Server server;
  // The accounts exist and are confirmed before the clock starts.
  for (int i = 0; i < kClients; ++i) {
    // Setup runs one account at a time: sign-up, then verify with the code read from the outbox.
    // Any failure skips the whole benchmark.
    httplib::Client client("127.0.0.1", server.port);
    std::string body = R"({"email":")" + email(i) + R"(","auth":")" + verifier(i) + R"(","rcAuth":")" +
                       verifier(i + 1000) + R"(","wrapPw":")" + kWrapped + R"(","wrapRc":")" + kWrapped + R"("})";
    auto signup = client.Post("/account/signup", body, "application/json");
    if (!signup || signup->status != 200) return state.SkipWithError("sign-up failed");
    httplib::Headers auth{{"Authorization", "Account " + tokenOf(signup->body)}};
    auto verify =
        client.Post("/account/verify", auth, R"({"code":")" + server.codeFor(email(i)) + R"("})", "application/json");
    if (!verify || verify->status != 200) return state.SkipWithError("verify failed");
  }

  for (auto _ : state) {
    // Each thread writes only to its own slot i, so no lock is needed, and each slot gets at most
    // one sample.
    std::vector<std::vector<double>> login(kClients), upload(kClients), download(kClients);
    // The clock starts only once every thread has built its 1 MB body and counted itself in ready,
    // so thread start and string building are not timed.
    std::atomic<int> errors{0}, lost{0}, ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
      threads.emplace_back([&, i] {
        httplib::Client client("127.0.0.1", server.port);
        // Timeouts far above httplib's defaults let a slow answer under load count as latency.
        client.set_read_timeout(120, 0);
        client.set_write_timeout(120, 0);
        // A single repeated letter needs no JSON escaping, and different clients get different
        // letters.
        std::string content(kFileBytes, static_cast<char>('a' + i % 26));
        std::string put = R"({"content":")" + content + R"(","sha":null,"force":true})";
        ++ready;
        while (!go) std::this_thread::yield();
        // The duration is recorded even when the request fails, so failed attempts count in the
        // totals and percentiles.
        auto timed = [](std::vector<double>& into, auto request) {
          auto start = Clock::now();
          auto answer = request();
          into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
          return answer;
        };
        auto in = timed(login[i], [&] {
          return client.Post("/account/login", R"({"email":")" + email(i) + R"(","auth":")" + verifier(i) + R"("})",
                             "application/json");
        });
        std::string token = in && in->status == 200 ? tokenOf(in->body) : "";
        if (token.empty()) {
          ++errors;
          // A failed step ends this client's sequence, so its later requests are neither sent nor
          // counted.
          return;
        }
        httplib::Headers auth{{"Authorization", "Account " + token}};
        auto up =
            timed(upload[i], [&] { return client.Put("/account/files/dados.json", auth, put, "application/json"); });
        if (!up || up->status != 200) {
          ++errors;
          return;
        }
        auto down = timed(download[i], [&] { return client.Get("/account/files/dados.json", auth); });
        // A download counts as lost when it succeeds but its body does not contain the uploaded
        // content.
        if (!down || down->status != 200) ++errors;
        else if (down->body.find(content) == std::string::npos) ++lost;
      });
    while (ready < kClients) std::this_thread::yield();
    auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    // The wall time runs from releasing the threads until the last one is joined.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);

    auto flat = [](const std::vector<std::vector<double>>& per) {
      std::vector<double> all;
      for (const auto& v : per) all.insert(all.end(), v.begin(), v.end());
      return all;
    };
    auto l = flat(login), u = flat(upload), d = flat(download);
    // Counts timed attempts, failed ones included; when every client succeeds, this is 600.
    double requests = static_cast<double>(l.size() + u.size() + d.size());
    bench::report("lorva-server, 200 clients: requests per second", requests / seconds, 0, "req/s",
                  std::to_string(static_cast<int>(requests)) + " requests in " + std::to_string(seconds) + " s");
    bench::report("lorva-server, 200 clients: p99 login", percentile(l, 0.99), 0, "ms");
    bench::report("lorva-server, 200 clients: p99 upload 1 MB", percentile(u, 0.99), 0, "ms");
    bench::report("lorva-server, 200 clients: p99 download 1 MB", percentile(d, 0.99), 0, "ms");
    bench::report("lorva-server, 200 clients: p99 of all requests", percentile(flat({l, u, d}), 0.99), 0, "ms");
    bench::report("lorva-server, 200 clients: errors and lost files", errors + lost, 0, "",
                  std::to_string(errors.load()) + " errors, " + std::to_string(lost.load()) + " lost");
    // This comes after the figures are reported, so they are still printed when the run is marked
    // failed.
    if (errors || lost) state.SkipWithError("errors under load");
  }
}
// The single iteration is timed by SetIterationTime, because the benchmark uses manual time.
BENCHMARK(BM_AccountServerUnderLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
