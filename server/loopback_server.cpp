#include "server/loopback_server.h"

#include "engine/core/errors.h"
#include "server/auth.h"
#include "server/connection_loop.h"
#include "server/event_streams.h"
#include "server/request_handler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace lorva::server {
namespace {

constexpr int kBacklog = 128;

// A non-blocking socket listening on 127.0.0.1:`requested` (0: any free port); the port bound goes to
// `port`. Throws UserError when the port is out of range or cannot be opened.
int listenOnLoopback(int requested, int& port) {
  if (requested < 0 || requested > 65535) {
    throw UserError("Porta inválida: " + std::to_string(requested) + ".", "port");
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Plain SO_REUSEADDR (a restart need not wait for old connections to time out); never SO_REUSEPORT,
  // which would let another process share our port.
  int yes = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(requested));
  socklen_t size = sizeof address;
  bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, kBacklog) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (!ok) {
    if (fd >= 0) ::close(fd);
    throw UserError("Não foi possível abrir a porta " + std::to_string(requested) + ".", "port");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

struct LoopbackServer::Impl {
  Impl(CallFunction call, EventBus& bus, int requested, Timeouts timeouts)
      : streams(bus), listenFd(listenOnLoopback(requested, port)), gate(port), handler(gate, std::move(call)) {
    loop.emplace(listenFd, handler, streams, timeouts);
  }

  EventStreams streams;
  int port = 0;
  int listenFd;
  AccessGate gate;
  RequestHandler handler;
  std::optional<ConnectionLoop> loop;  // last: stopped and destroyed first
};

LoopbackServer::LoopbackServer(CallFunction call, EventBus& events, int port, Timeouts timeouts)
    : impl_(std::make_unique<Impl>(std::move(call), events, port, timeouts)) {}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->gate.secret();
}

void LoopbackServer::stop() { impl_->loop->stop(); }

std::size_t LoopbackServer::openEventStreams() const { return impl_->streams.openCount(); }

}  // namespace lorva::server
