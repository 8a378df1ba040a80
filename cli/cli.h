// The command line: `lorva call OP [JSON] [--data-dir DIR | --doc FILE] [--now TIME]`, `lorva call --list`
// and `lorva serve [--port N] [--data-dir DIR] [--now TIME]`. Returns the process exit code: 0 on
// success, 1 when the operation fails (its Portuguese message on stderr), 2 for bad usage.
#pragma once

namespace lorva::cli {

int run(int argc, char** argv);

}  // namespace lorva::cli
