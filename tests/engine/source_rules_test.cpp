// Rules of the sources that a compiler cannot check:
// - includes point down only: core → platform → runtime → the feature layers (plan, sync, …) → api →
//   the fronts; a feature layer may use another of its rank, nothing reaches a layer above its own;
// - members of JSON objects are removed with json::removeMember, never object::erase (which reorders).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The rank of each top folder (engine/<layer> or a front). Unknown folders fail the test, so a new
// layer has to be placed here on purpose.
const std::map<std::string, int> kRank = {
    {"engine/core", 0},
    {"engine/platform", 1},
    {"engine/runtime", 2},
    {"engine/plan", 3},
    {"engine/capture", 3},
    {"engine/import", 3},
    {"engine/sync", 3},
    {"engine/reconcile", 3},
    {"engine/openfinance", 3},
    {"engine/alerts", 3},
    {"engine/assistant", 3},
    {"engine/market", 3},
    {"engine/profile", 3},
    {"engine/updates", 3},
    {"engine/api", 4},
    {"cli", 5},
    {"server", 5},
    {"host", 5},
    {"standin", 5},
    {"account_server", 5},
};

std::string layerOf(const std::string& relative) {
  auto first = relative.find('/');
  if (first == std::string::npos) return relative;
  std::string top = relative.substr(0, first);
  if (top != "engine") return top;
  auto second = relative.find('/', first + 1);
  return relative.substr(0, second);
}

// Every C++ source of the engine and the fronts, with its path relative to the repository.
std::vector<std::pair<std::string, fs::path>> sources() {
  const fs::path root = LORVA_SOURCE_DIR;
  std::vector<std::pair<std::string, fs::path>> out;
  for (const char* top : {"engine", "cli", "server", "host", "standin", "account_server"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
        out.emplace_back(fs::relative(entry.path(), root).generic_string(), entry.path());
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST(SourceRules, IncludesPointDownOnly) {
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<std::string> upward;
  auto files = sources();
  EXPECT_GT(files.size(), 100u);
  for (const auto& [self, path] : files) {
    auto selfRank = kRank.find(layerOf(self));
    ASSERT_NE(selfRank, kRank.end()) << "pasta sem camada: " << self;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      auto target = kRank.find(layerOf(m[1].str()));
      if (target == kRank.end()) continue;  // outside the layers (tests, system headers)
      if (target->second > selfRank->second) upward.push_back(self + " → " + m[1].str());
    }
  }
  EXPECT_TRUE(upward.empty()) << joined(upward);
}

// An erase on something that is plainly a JSON object: a member named by a text literal, the result of
// get_object()/as_object(), or a variable the same file declares as an object.
TEST(SourceRules, ObjectMembersAreRemovedKeepingOrder) {
  const std::regex literalKey(R"re((\.|->)erase\(\s*"[^"]*"\s*\))re");
  const std::regex objectCall(R"re((get_object|as_object)\(\)\s*(\.|->)erase\()re");
  const std::regex declared(R"re((?:json::|boost::json::)?object\s*&?\s+([A-Za-z_]\w*)\s*[=;({])re");
  std::vector<std::string> found;
  for (const auto& [self, path] : sources()) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> objects;
    for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it)
      objects.push_back((*it)[1].str());
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
      bool bad = std::regex_search(line, literalKey) || std::regex_search(line, objectCall);
      for (const auto& name : objects)
        if (line.find(name + ".erase(") != std::string::npos || line.find(name + "->erase(") != std::string::npos)
          bad = bad || !std::regex_search(line, std::regex("\\b" + name + "(\\.|->)erase\\(\\s*(it|[a-z]+\\.begin)"));
      if (bad) found.push_back(self + ":" + std::to_string(n) + ": " + line);
    }
  }
  EXPECT_TRUE(found.empty()) << "use json::removeMember:\n" << joined(found);
}

}  // namespace
