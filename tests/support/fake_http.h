// A fake web service on 127.0.0.1 for one test: routes are set before it listens, it serves on its
// own thread and stops when destroyed. It accepts connections once the constructor returns.
#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace lorva::testing {

class FakeHttp {
 public:
  explicit FakeHttp(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for that before anyone may stop it.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FakeHttp() {
    server_.stop();
    thread_.join();
  }
  FakeHttp(const FakeHttp&) = delete;
  FakeHttp& operator=(const FakeHttp&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace lorva::testing
