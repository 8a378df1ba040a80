#include "cli/cli.h"
#include "host/desktop.h"

int main(int argc, char** argv) {
  if (lorva::host::wantsDesktop(argc, argv)) return lorva::host::runDesktop(argc, argv);
  return lorva::cli::run(argc, argv);
}
