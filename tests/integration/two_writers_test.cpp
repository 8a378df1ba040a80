// Two processes write to one data folder at the same time, as `lorva serve` and `lorva call` do: every
// write that was acknowledged is there afterwards, and none is lost to the other's.
#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/runtime/engine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace lorva {
namespace {

constexpr int kWrites = 1000;

EngineOptions optionsFor(const std::string& dir) {
  EngineOptions o;
  o.dataDir = dir;
  o.clock = std::make_shared<FixedClock>(*parseLocalTime("2026-12-14T10:00:00"));
  return o;
}

// A child process: writes its records (a new one, then an edit of an earlier one, in turn) and lists
// each id whose write was acknowledged, and each write refused with its message. A refusal is allowed
// (the other process may hold the file past the busy timeout on a loaded machine); it is answered, so
// nothing was promised.
[[noreturn]] void writer(const std::string& dir, const std::string& name, const std::string& ackFile) {
  int code = 0;
  {
    Engine engine(optionsFor(dir));
    std::ofstream acks(ackFile);
    std::ofstream refusals(ackFile + ".refused");
    for (int i = 0; i < kWrites; ++i) {
      int n = i % 3 == 2 ? i / 2 : i;  // every third write edits an earlier record
      std::string id = name + "-" + std::to_string(n);
      try {
        api::call(
            engine, "upsert",
            json::object{{"collection", "goals"}, {"record", json::object{{"id", id}, {"name", name}, {"saved", i}}}});
        acks << id << ' ' << i << '\n' << std::flush;
      } catch (const UserError& e) {
        refusals << e.what() << '\n' << std::flush;
      } catch (...) {
        code = 3;  // anything but an answered refusal is a fault
      }
    }
  }
  _exit(code);
}

TEST(TwoWriters, EveryAcknowledgedWriteIsKept) {
  testing::TempDir dir;
  std::string data = dir.file("data");
  pid_t children[2];
  const char* names[2] = {"serve", "call"};
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) writer(data, names[k], dir.file(std::string(names[k]) + ".acks"));
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  Engine reader(optionsFor(data));
  json::value doc = api::call(reader, "getDocument", json::object{});
  std::map<std::string, double> saved;
  for (const auto& goal : json::getArray(doc, "goals"))
    saved[json::getString(goal, "id")] = json::getNumber(goal, "saved");
  size_t acknowledged = 0;
  for (const char* name : names) {
    std::ifstream acks(dir.file(std::string(name) + ".acks"));
    std::map<std::string, double> last;  // the last acknowledged value of each record
    std::string id;
    double value = 0;
    while (acks >> id >> value) last[id] = value, ++acknowledged;
    for (const auto& [record, expected] : last) {
      auto it = saved.find(record);
      ASSERT_NE(it, saved.end()) << record << " was acknowledged and is gone";
      EXPECT_EQ(it->second, expected) << record << ": a later acknowledged edit was lost";
    }
  }
  // Every write was answered one way or the other; say why any was refused.
  size_t refused = 0;
  std::string reasons;
  for (const char* name : names) {
    std::ifstream in(dir.file(std::string(name) + ".acks.refused"));
    for (std::string line; std::getline(in, line); ++refused)
      if (refused < 3) reasons += "\n  " + line;
  }
  EXPECT_EQ(acknowledged + refused, 2u * kWrites);
  if (refused > 0) std::cout << refused << " writes refused, e.g.:" << reasons << '\n';
  EXPECT_GT(acknowledged, 0u);
}

}  // namespace
}  // namespace lorva
