// The desktop program, `lorva-desktop` (which `lorva` with no subcommand starts on a desktop): GTK window
// with the face, tray, single instance, notifications. No network port is opened: the face reaches the
// engine through the lorva:// scheme.
#pragma once

namespace lorva::host {

// Runs the desktop program until it ends; returns the process exit code (0 after "Sair" or a close
// with keep-in-tray off; 1 with "failed to run Lorva" when it could not start). A second launch
// reveals the running instance's window and returns 0. Call once, from the main thread.
int runDesktop(int argc, char** argv);

}  // namespace lorva::host
