// The JSON argument of `lorva call OP [JSON]`: the text itself, "@FILE" for a file's content or "-" for
// standard input, as curl and jq read theirs. A file or a pipe carries what a command line cannot (the
// kernel caps one argument at 128 KB) and keeps secrets out of the process list.
#pragma once

#include "engine/core/json.h"

#include <string>

namespace lorva::cli {

// The operation's arguments. Throws UsageError naming the problem when the file or standard input
// cannot be read, is not UTF-8, or does not hold one JSON object.
json::value callArguments(const std::string& argument);

}  // namespace lorva::cli
