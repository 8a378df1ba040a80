// Bad usage of the command line: `lorva` prints the message and the usage text and exits 2.
#pragma once

#include <string>

namespace lorva::cli {

struct UsageError {
  std::string message;
};

}  // namespace lorva::cli
