// The loopback HTTP front of `lorva serve`: the same program for a plain browser.
//
// It listens on 127.0.0.1 only and answers nobody without the launch secret:
//   GET  /?token=SECRET     sets the session cookie and redirects (303) to "/" so the secret leaves
//                           the address bar; GET / with the cookie serves the face (index.html).
//   GET  /<file>            the face's embedded files, decompressed; also under the cookie.
//   POST /api/call/<op>     runs an operation with the JSON object body (empty body = {}).
//   GET  /api/events        server-sent events: every event of the engine's bus.
// Every request is first checked for our Host, a foreign Origin (403) and credentials (401):
// the session cookie, or "Authorization: Bearer SECRET" for scripts. These checks run on the head
// alone: a body is read only once they passed.
//
// All methods may be called from any thread; the server serves on its own threads (one network
// thread, a few workers), so open event streams and slow clients never stop it from answering.
#pragma once

#include "engine/runtime/events.h"
#include "server/call_reply.h"
#include "server/timeouts.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lorva {
class Engine;
}

namespace lorva::server {

class LoopbackServer {
 public:
  // Binds 127.0.0.1:`port` (0: any free port), draws a fresh secret and starts serving.
  // `call` runs operations (from several threads at once); `events` feeds /api/events.
  // Both must outlive the server. Throws UserError when the port cannot be opened or is not
  // in 0…65535.
  LoopbackServer(CallFunction call, EventBus& events, int port = 0, Timeouts timeouts = {});
  // The same over a whole engine, which must outlive the server.
  LoopbackServer(Engine& engine, int port = 0);

  // Stops first (see stop()).
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The port actually bound.
  int port() const;

  // "http://127.0.0.1:PORT/?token=SECRET": the one address that opens the program.
  std::string address() const;

  // Stops accepting (the port is closed), ends every connection and event stream and waits for the
  // serving threads and the operations they are running. Returns promptly even with streams open.
  // Idempotent.
  void stop();

  // Event streams not yet finished (a stream ends when its client leaves or the server stops).
  std::size_t openEventStreams() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lorva::server
