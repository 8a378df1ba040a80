/*
 * Hands the arguments to lorva::cli::run and returns its exit code.
 */
#include "cli/cli.h"

int main(int argc, char** argv) { return lorva::cli::run(argc, argv); }
