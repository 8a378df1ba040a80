// Figures measured outside Google Benchmark's loops (whole processes, memory, ratios), each printed
// beside its target when the benchmarks end.
#pragma once

#include <string>

namespace lorva::bench {

// `target` 0: no target, the figure is only shown. A figure above its target is marked. Reporting the
// same `what` again replaces the earlier figure.
void report(const std::string& what, double value, double target, const std::string& unit,
            const std::string& detail = "");
void printReports();

}  // namespace lorva::bench
