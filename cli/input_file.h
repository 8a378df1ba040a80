// Whole files named on the command line, and standard input ("-").
#pragma once

#include <optional>
#include <string>

namespace lorva::cli {

// The whole content of `path`, or of standard input when `path` is "-"; nothing when it cannot be read
// (missing, a folder, no permission). Reads until end of file: any size. Call from one thread.
std::optional<std::string> readInput(const std::string& path);

}  // namespace lorva::cli
