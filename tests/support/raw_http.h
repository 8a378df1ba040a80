// A plain HTTP/1.1 client over one loopback socket, for tests and benchmarks that must send exactly the
// bytes they choose (malformed heads, slow or oversized requests) and see exactly what comes back.
// Every wait ends as soon as its condition holds; the guard only bounds a failure. One thread per object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace lorva::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:`port`; connected() tells whether it worked.
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // Sends all of `bytes`; false once the server has closed or reset the connection.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Reads until `done(everything received so far)` holds, the server closes, or `guard` passes.
  // Returns everything received on this connection.
  const std::string& readUntil(const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds guard = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done(received_) && !closed_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[65536];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) closed_ = true;
      else received_.append(buffer, static_cast<size_t>(n));
    }
    return received_;
  }

  // Waits until the server has closed the connection (end of file or reset).
  bool waitClosed(std::chrono::milliseconds guard = std::chrono::seconds(10)) {
    readUntil([](const std::string&) { return false; }, guard);
    return closed_;
  }

  // Reads one whole response (head and Content-Length body) and returns it, taking it off the buffer.
  std::string response(std::chrono::milliseconds guard = std::chrono::seconds(10)) {
    readUntil([](const std::string& text) { return responseLength(text) > 0; }, guard);
    size_t length = responseLength(received_);
    std::string one = received_.substr(0, length == 0 ? received_.size() : length);
    received_.erase(0, one.size());
    return one;
  }

  // The size of the first whole response in `text` (head plus Content-Length body), 0 while incomplete.
  static size_t responseLength(const std::string& text) {
    size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    size_t length = 0;
    size_t at = text.find("Content-Length: ");
    if (at != std::string::npos && at < end) length = std::strtoul(text.c_str() + at + 16, nullptr, 10);
    return text.size() >= end + 4 + length ? end + 4 + length : 0;
  }

 private:
  int fd_ = -1;
  std::string received_;
  bool closed_ = false;
};

// The status code of a response text ("HTTP/1.1 200 OK…" → 200); 0 when there is none.
inline int statusOf(const std::string& response) {
  return response.size() > 12 && response.starts_with("HTTP/1.") ? std::atoi(response.c_str() + 9) : 0;
}

// The body of a response text (what follows the blank line).
inline std::string bodyOf(const std::string& response) {
  size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// A POST with a JSON body and a bearer token, as a script sends it.
inline std::string postRequest(int port, const std::string& token, const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Bearer " +
         token + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

}  // namespace lorva::testing
