/*
 * Program entry: returns whatever `runDesktop` returns for the command line.
 */
#include "host/desktop.h"

int main(int argc, char** argv) { return lorva::host::runDesktop(argc, argv); }
