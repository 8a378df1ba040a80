// The account service on a TCP socket: one thread per connection (HTTP/1.1 with keep-alive, bodies
// sized by Content-Length), request heads parsed by the loopback server's parser. At most
// kMaxConnections at once; one more is answered 503 and closed. Plain HTTP: TLS comes from a reverse
// proxy in front. Safe to stop from any thread but its own.
#pragma once

#include "account_server/account_service.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace lorva::account {

constexpr int kMaxConnections = 512;
// A whole document file plus JSON escaping.
constexpr std::size_t kMaxRequestBytes = 64u * 1024 * 1024;

struct ListenerOptions {
  std::string host = "127.0.0.1";  // an IPv4 address
  int port = 0;                    // 0: any free port
  bool behindProxy = false;        // the peer is a reverse proxy: the client is X-Forwarded-For's last entry
  int idleSeconds = 30;            // a silent connection is closed after this
};

class HttpListener {
 public:
  // Binds and starts accepting. Throws std::runtime_error with a Portuguese reason when the address is
  // malformed or cannot be bound. `service` must outlive the listener.
  HttpListener(const AccountService& service, ListenerOptions options);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  int port() const { return port_; }
  // Stops accepting, ends every connection and waits for their threads. Idempotent.
  void stop();

 private:
  void acceptLoop();
  void serve(int fd, std::string network);

  const AccountService& service_;
  ListenerOptions options_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable idle_;
  std::set<int> open_;  // connections being served
  std::thread acceptThread_;
};

// "HOST:PORT" (IPv4) into `options`; false when malformed.
bool parseListenAddress(const std::string& text, ListenerOptions& options);

}  // namespace lorva::account
