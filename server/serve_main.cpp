/*
 * Binds the server before starting the engine's background jobs, so a port failure exits with
 * status 1 before any job runs; it then blocks until a stop signal arrives.
 */
#include "server/serve_main.h"

#include "engine/api/background_jobs.h"
#include "engine/core/errors.h"
#include "server/loopback_server.h"

#include <iostream>

namespace lorva::server {

int serveMain(Engine& engine, int port) {
  try {
    LoopbackServer server(engine, port);
    startBackgroundJobs(engine);
    runUntilSignalled(server, std::cout);
    return 0;
  } catch (const UserError& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace lorva::server
