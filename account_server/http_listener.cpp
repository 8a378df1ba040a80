/*
 * Runs the HTTP side of the account service. The constructor binds the socket and starts an accept
 * thread, which hands each accepted connection to its own detached thread running serve. The set
 * open_, guarded by mutex_, tracks the descriptors being served: acceptLoop adds to it, serve
 * removes from it and signals idle_ when it empties, and stop waits on that signal. serve reads
 * request heads and bodies into one buffer and passes each request to the service. It writes back
 * the service's JSON reply and keeps the connection for further requests while the client asks for
 * keep-alive.
 */
#include "account_server/http_listener.h"

#include "server/http_message.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lorva::account {
namespace {

using server::HttpRequest;
using server::HttpResponse;

// MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE, so the caller gets false
// instead. Partial sends loop until every byte has gone.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads more bytes into `buffer`; false on end, error or the idle timeout.
bool receive(int fd, std::string& buffer) {
  // Each call appends at most one recv's worth, 64 KiB. Because acceptLoop sets SO_RCVTIMEO, a
  // silent peer makes recv fail, and this returns false.
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

HttpResponse jsonAnswer(int status, const std::string& body) { return server::jsonResponse(status, body); }

// Returns "?" when the peer cannot be read or is neither IPv4 nor IPv6.
std::string peerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
  return text;
}

std::string forwardedClient(const HttpRequest& request) {
  auto header = request.header("x-forwarded-for");
  if (!header) return "";
  std::string_view list = *header;
  auto comma = list.rfind(',');
  std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
  while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  return std::string(last);
}

}  // namespace

bool parseListenAddress(const std::string& text, ListenerOptions& options) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = std::stoi(port);
  if (n > 65535) return false;
  options.host = host;
  options.port = n;
  return true;
}

HttpListener::HttpListener(const AccountService& service, ListenerOptions options)
    : service_(service), options_(std::move(options)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(options_.port));
  if (inet_pton(AF_INET, options_.host.c_str(), &address.sin_addr) != 1)
    throw std::runtime_error("endereço inválido: " + options_.host);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  socklen_t size = sizeof address;
  bool ok = listenFd_ >= 0 && ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listenFd_, 1024) == 0 &&
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (!ok) {
    std::string reason = std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    throw std::runtime_error("não foi possível ouvir em " + options_.host + ":" + std::to_string(options_.port) + ": " +
                             reason);
  }
  port_ = ntohs(address.sin_port);
  // Started last, once listenFd_ is listening, because acceptLoop reads it.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpListener::~HttpListener() { stop(); }

void HttpListener::stop() {
  // exchange lets only the first caller proceed. Shutting the listening socket makes a blocked
  // accept4 fail, which ends acceptLoop before the join.
  if (stopping_.exchange(true)) return;
  ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listenFd_);
  std::unique_lock lock(mutex_);
  // Shutting each connection wakes a serve thread blocked in recv or send. Each thread then closes
  // its descriptor and leaves open_, and the wait ends when the last one is gone.
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  idle_.wait(lock, [&] { return open_.empty(); });
}

void HttpListener::acceptLoop() {
  while (!stopping_) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // These errors are retried. Any other error ends the loop, including the one after stop()
      // shuts the socket.
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
      break;
    }
    // Both timeouts bound how long a serve thread can block on a silent or stalled peer.
    timeval idle{options_.idleSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    {
      std::lock_guard lock(mutex_);
      // When stopping, or once kMaxConnections connections are already served, the client gets a
      // 503 with close, and the descriptor never enters open_.
      if (stopping_ || static_cast<int>(open_.size()) >= kMaxConnections) {
        HttpResponse busy = jsonAnswer(503, R"({"error":"busy"})");
        busy.close = true;
        sendAll(fd, server::serialize(busy));
        ::close(fd);
        continue;
      }
      open_.insert(fd);
    }
    // Computed once per connection; serve uses it unless a forwarded client address replaces it.
    std::string network = networkOf(peerAddress(fd));
    std::thread([this, fd, network] { serve(fd, network); }).detach();
  }
}

void HttpListener::serve(int fd, std::string network) {
  std::string buffer;
  bool open = true;
  while (open && !stopping_) {
    HttpRequest request;
    server::HeadResult head;
    // Parses what is already buffered, reading more only while the head is incomplete, so bytes
    // left over from a previous request are parsed first.
    while ((head = server::parseRequestHead(buffer, request)).state == server::HeadParse::Incomplete)
      if (!receive(fd, buffer)) {
        open = false;
        break;
      }
    if (!open) break;
    if (head.state == server::HeadParse::Invalid) {
      sendAll(fd, server::serialize(head.refusal));
      break;
    }
    buffer.erase(0, head.headBytes);
    if (request.contentLength > kMaxRequestBytes) {
      HttpResponse tooLarge = jsonAnswer(413, R"({"error":"too_large"})");
      tooLarge.close = true;
      sendAll(fd, server::serialize(tooLarge));
      break;
    }
    // The interim 100 Continue is sent only when the body has not already arrived together with
    // the head.
    if (request.expectsContinue && buffer.size() < request.contentLength &&
        !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
      break;
    while (buffer.size() < request.contentLength)
      if (!receive(fd, buffer)) {
        open = false;
        break;
      }
    if (!open) break;
    ServiceRequest call;
    call.method = request.method;
    call.path = request.path;
    call.authorization = std::string(request.header("authorization").value_or(""));
    // Only contentLength bytes form the body. Anything after them stays in buffer as the start of
    // the next pipelined request.
    call.body = buffer.substr(0, request.contentLength);
    buffer.erase(0, request.contentLength);
    std::string forwarded = options_.behindProxy ? forwardedClient(request) : "";
    call.network = forwarded.empty() ? network : networkOf(forwarded);
    ServiceReply reply = service_.handle(call);
    HttpResponse response = jsonAnswer(reply.status, std::move(reply.body));
    // A client that did not ask for keep-alive gets a closing response, and the loop ends after
    // sending it.
    response.close = !request.keepAlive;
    if (!sendAll(fd, server::serialize(response)) || response.close) break;
  }
  // Closed under the lock: stop() must never shut a number the system has already handed to a new socket.
  std::lock_guard lock(mutex_);
  ::close(fd);
  open_.erase(fd);
  // Wakes stop(), which waits for open_ to empty.
  if (open_.empty()) idle_.notify_all();
}

}  // namespace lorva::account
