// `lorva serve`: run the loopback server until the person stops it (Ctrl+C or a TERM signal).
#pragma once

#include <ostream>

namespace lorva {
class Engine;
}

namespace lorva::server {

class LoopbackServer;

// Writes `server.address()` and a newline to `out` and flushes, then blocks until SIGINT or SIGTERM
// arrives and stops the server. The signal handlers are in place before the line is written (a
// signal sent after reading it is never lost) and the previous ones are restored on return.
// Call from one thread at a time.
void runUntilSignalled(LoopbackServer& server, std::ostream& out);

// The whole command: serves `engine` on 127.0.0.1:`port` (0: any free port), prints the address
// line "http://127.0.0.1:PORT/?token=SECRET" as the first line of stdout, and returns 0 after a
// signal stopped it cleanly, or 1 with a Portuguese message on stderr when it could not start.
// `engine` must outlive the call.
int serveMain(Engine& engine, int port);

}  // namespace lorva::server
