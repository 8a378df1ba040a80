// Includes point down only: core → platform → runtime → the feature layers (plan, sync, …) → api →
// the fronts. A feature layer may use another of its rank; nothing may reach a layer above its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The rank of each top folder (engine/<layer> or a front). Unknown folders fail the test, so a new
// layer has to be placed here on purpose.
const std::map<std::string, int> kRank = {
    {"engine/core", 0},       {"engine/platform", 1},     {"engine/runtime", 2},  {"engine/plan", 3},
    {"engine/capture", 3},    {"engine/sync", 3},         {"engine/openfinance", 3}, {"engine/alerts", 3},
    {"engine/assistant", 3},  {"engine/market", 3},       {"engine/api", 4},      {"cli", 5},
    {"server", 5},            {"host", 5},                {"standin", 5},
};

std::string layerOf(const std::string& relative) {
  auto first = relative.find('/');
  if (first == std::string::npos) return relative;
  std::string top = relative.substr(0, first);
  if (top != "engine") return top;
  auto second = relative.find('/', first + 1);
  return relative.substr(0, second);
}

TEST(Layering, IncludesPointDownOnly) {
  const fs::path root = LORVA_SOURCE_DIR;
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<std::string> upward;
  int scanned = 0;
  for (const char* top : {"engine", "cli", "server", "host", "standin"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::string self = fs::relative(entry.path(), root).generic_string();
      auto selfRank = kRank.find(layerOf(self));
      ASSERT_NE(selfRank, kRank.end()) << "pasta sem camada: " << self;
      ++scanned;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        auto target = kRank.find(layerOf(m[1].str()));
        if (target == kRank.end()) continue;  // a file of the same folder or outside the layers
        if (target->second > selfRank->second) upward.push_back(self + " → " + m[1].str());
      }
    }
  }
  EXPECT_GT(scanned, 100);
  EXPECT_TRUE(upward.empty()) << [&] {
    std::string all;
    for (const auto& u : upward) all += u + "\n";
    return all;
  }();
}

}  // namespace
