// The engine-backed constructor lives apart so that code using only the call-function form
// (the server's own tests) links without the engine's implementation.
#include "engine/api/registry.h"
#include "engine/runtime/engine.h"
#include "server/loopback_server.h"

namespace lorva::server {

LoopbackServer::LoopbackServer(Engine& engine, int port)
    : LoopbackServer([&engine](std::string_view op, const json::value& args) { return api::call(engine, op, args); },
                     engine.events(), port) {}

}  // namespace lorva::server
