/*
 * Collects benchmark figures by name. report prints each figure at once and keeps it in a static
 * list, and printReports later lists every kept figure with its target and whether it was met.
 */
#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace lorva::bench {
namespace {

struct Line {
  std::string what;
  double value, target;
  std::string unit, detail;
};

std::vector<Line>& lines() {
  static std::vector<Line> all;
  return all;
}

}  // namespace

void report(const std::string& what, double value, double target, const std::string& unit, const std::string& detail) {
  // A benchmark body runs several times while its iteration count is settled: the last run's figure stands.
  auto& all = lines();
  // Lines are matched by their text, so a repeated name keeps a single line at its first position.
  auto same = std::find_if(all.begin(), all.end(), [&](const Line& l) { return l.what == what; });
  if (same != all.end()) *same = {what, value, target, unit, detail};
  else all.push_back({what, value, target, unit, detail});
  std::printf("%s: %.2f %s%s\n", what.c_str(), value, unit.c_str(),
              detail.empty() ? "" : (" (" + detail + ")").c_str());
}

void printReports() {
  std::printf("\nFigures against their targets:\n");
  for (const auto& l : lines()) {
    // A target of zero or less means no target, so the line gets no verdict.
    if (l.target <= 0) {
      std::printf("  %-55s %10.2f %s\n", l.what.c_str(), l.value, l.unit.c_str());
      continue;
    }
    // A figure counts as met when it is at or below its target.
    std::printf("  %-55s %10.2f %s   target ≤ %.2f %s   %s\n", l.what.c_str(), l.value, l.unit.c_str(), l.target,
                l.unit.c_str(), l.value <= l.target ? "met" : "MISSED");
  }
}

}  // namespace lorva::bench
