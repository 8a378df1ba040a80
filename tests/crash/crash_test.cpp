// Crash test: a child process edits a large household document in a loop through the engine's
// operations while this process kills it with SIGKILL at random moments. After every kill the data
// folder must open normally and hold every edit the child had acknowledged (the one edit in flight may
// or may not be there). Run `lorva_crash_test --kills N [--small]`; exit 0 when nothing was lost.
#include "bench/household.h"
#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/platform/database.h"
#include "engine/runtime/database_document.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace lorva;

constexpr int kIds = 40;  // edits go round these records, so replacements, removals and appends all happen

// What one record should be: absent, or present with this amount.
using State = std::optional<double>;

struct Edit {
  std::string id;
  State after;
};

// The child: opens the folder and edits until killed. Before each edit it announces it ("I id value"),
// after the engine acknowledged it ("A").
[[noreturn]] void child(const std::string& dir, int out, unsigned seed) {
  std::mt19937 random(seed);
  EngineOptions options;
  options.dataDir = dir;
  Engine engine(options);
  for (long n = 0;; ++n) {
    std::string id = "crash-" + std::to_string(random() % kIds);
    bool remove = random() % 5 == 0;
    double amount = static_cast<double>(seed % 1000) * 1000 + static_cast<double>(n % 1000) + 0.25;
    std::string intent = "I " + id + " " + (remove ? std::string("-") : std::to_string(amount)) + "\n";
    (void)!write(out, intent.data(), intent.size());
    try {
      if (remove) {
        api::call(engine, "remove", json::object{{"collection", "transactions"}, {"id", id}});
      } else {
        api::call(engine, "upsert",
                  json::object{{"collection", "transactions"},
                               {"record", json::object{{"id", id},
                                                       {"date", "2026-12-14"},
                                                       {"amount", amount},
                                                       {"type", "expense"},
                                                       {"description", "Teste de queda"}}}});
      }
      if (n % 7 == 0) api::call(engine, "setSettings", json::object{{"patch", json::object{{"crashCount", n}}}});
    } catch (const std::exception& e) {
      std::string line = std::string("E ") + e.what() + "\n";
      (void)!write(out, line.data(), line.size());
      _exit(2);
    }
    (void)!write(out, "A\n", 2);
  }
}

std::map<std::string, double> storedTransactions(const std::string& dir, std::string& error) {
  std::map<std::string, double> out;
  FixedClock clock(0);
  EventBus events;
  auto db = Database::open(dir);
  Store store(clock, events, std::make_unique<DatabaseDocument>(*db));
  store.load();
  if (store.hydrationError()) {
    error = *store.hydrationError();
    return out;
  }
  for (const auto& t : json::getArray(store.data(), "transactions")) {
    std::string id = json::getString(t, "id");
    if (id.rfind("crash-", 0) == 0) out[id] = json::getNumber(t, "amount");
  }
  return out;
}

std::string readAll(int fd) {
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int kills = 25;
  bool small = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--kills") && i + 1 < argc) kills = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--small")) small = true;
  }
  char tmpl[] = "/tmp/lorva-crash-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  {
    FixedClock clock(1797242400000);
    EventBus events;
    auto db = Database::open(dir);
    Store store(clock, events, std::make_unique<DatabaseDocument>(*db));
    store.load();
    json::value doc = small ? json::value(json::object{}) : bench::householdDocument();
    store.replaceData(std::move(doc));
  }
  std::map<std::string, State> expected;
  for (int id = 0; id < kIds; ++id) expected["crash-" + std::to_string(id)] = std::nullopt;
  std::mt19937 random(20261214);
  long acknowledged = 0;
  int lost = 0;
  for (int k = 0; k < kills && lost == 0; ++k) {
    int fds[2];
    if (pipe(fds) != 0) return 3;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      child(dir, fds[1], static_cast<unsigned>(k + 1));
    }
    close(fds[1]);
    // Killed anywhere: while it opens the folder, between edits, in the middle of a write.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (small ? 60000 : 400000)));
    kill(pid, SIGKILL);
    std::string log = readAll(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    std::optional<Edit> inFlight;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("E ", 0) == 0) {
        std::fprintf(stderr, "o processo recusou uma gravação: %s\n", line.c_str() + 2);
        return 1;
      }
      if (line == "A") {
        if (inFlight) expected[inFlight->id] = inFlight->after, ++acknowledged;
        inFlight.reset();
        continue;
      }
      std::istringstream parts(line.substr(2));
      std::string id, value;
      parts >> id >> value;
      inFlight = Edit{id, value == "-" ? State() : State(std::stod(value))};
    }
    std::string error;
    auto stored = storedTransactions(dir, error);
    if (!error.empty()) {
      std::fprintf(stderr, "depois da queda %d os dados não abrem: %s\n", k + 1, error.c_str());
      return 1;
    }
    for (auto& [id, want] : expected) {
      auto it = stored.find(id);
      State have = it == stored.end() ? State() : State(it->second);
      if (have == want) continue;
      if (inFlight && inFlight->id == id && have == inFlight->after) {
        want = have;  // the edit in flight was stored before the kill
        continue;
      }
      std::fprintf(stderr, "queda %d: %s deveria ser %s e está %s\n", k + 1, id.c_str(),
                   want ? std::to_string(*want).c_str() : "ausente", have ? std::to_string(*have).c_str() : "ausente");
      ++lost;
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("%d quedas, %ld gravações confirmadas, %d perdidas\n", kills, acknowledged, lost);
  return lost == 0 ? 0 : 1;
}
