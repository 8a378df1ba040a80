// The real `lorva` program run as a person or a script runs it: a shell command line, file secrets, the
// household's time zone; what it printed on each stream and its exit code.
#pragma once

#include "tests/support/temp_dir.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace lorva::testing {

struct CommandResult {
  int code;
  std::string out;
  std::string err;
};

// `args` is shell text after the program's path (quote what needs it); standard error goes through a
// file in `scratch`. Needs LORVA_BINARY defined by the test target.
inline CommandResult runLorva(const std::string& args, const TempDir& scratch) {
  std::string errFile = scratch.file("stderr.txt");
  std::string cmd =
      "LORVA_SECRETS=file TZ=America/Sao_Paulo " + std::string(LORVA_BINARY) + " " + args + " 2>" + errFile;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  std::ifstream in(errFile);
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WEXITSTATUS(status), out, err};
}

}  // namespace lorva::testing
