// `lorva` with no subcommand on a desktop starts the desktop program, which is its own executable
// (`lorva-desktop`, beside this one): the command line and the server then load no GTK or WebKitGTK
// library at all, and start at once.
#pragma once

#include <string>

namespace lorva::cli {

// True when the arguments ask for the desktop program (none, or only "--minimized") and a display is
// available (DISPLAY or WAYLAND_DISPLAY set).
bool wantsDesktop(int argc, char** argv);

// Replaces this process with `lorva-desktop` from this executable's folder, with the same arguments.
// Returns only when that failed, with the reason in Portuguese.
std::string execDesktop(char** argv);

}  // namespace lorva::cli
