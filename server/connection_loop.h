// The loopback server's one network thread: it accepts connections, reads request heads and bodies,
// applies the handler's checks, hands admitted requests to a few workers and writes their answers, and
// feeds event streams — all without blocking, so neither event streams nor slow clients hold a thread.
// What an unauthorised connection may hold is bounded: a head of kMaxHeadBytes that must arrive within
// the head timeout, and at most kMaxConnections at once (the oldest unauthorised one gives way to a new one).
#pragma once

#include "server/connection.h"
#include "server/event_streams.h"
#include "server/request_handler.h"
#include "server/timeouts.h"
#include "server/worker_pool.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lorva::server {

constexpr std::size_t kMaxConnections = 256;

class ConnectionLoop {
 public:
  // Serves the listening socket `listenFd` (non-blocking, already listening; owned from now on) on a
  // thread of its own. `handler` and `streams` must outlive the loop. Throws std::runtime_error when the
  // system refuses epoll or eventfd.
  ConnectionLoop(int listenFd, const RequestHandler& handler, EventStreams& streams, Timeouts timeouts);
  // Stops first.
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Closes every connection (ending their event streams), waits for the workers' running jobs and
  // joins the thread. Idempotent; any thread but the loop's.
  void stop();

 private:
  // A worker's answer, waiting for the loop.
  struct Finished {
    std::uint64_t id;
    std::string bytes;
    bool close;
    bool eventStream;
  };

  void run();
  void acceptAll();
  bool evictUnadmitted();
  void onEvents(std::uint64_t id, std::uint32_t events);
  bool receive(Connection& c);
  bool advance(Connection& c);
  bool step(Connection& c);
  bool stepHead(Connection& c);
  void dispatch(Connection& c);
  void takeMail();
  void deliver(Finished finished);
  bool write(Connection& c, bool& blocked);
  bool closeConnection(Connection& c);
  void expire();
  int waitMilliseconds() const;
  void post(Finished finished);
  void wake();

  const RequestHandler& handler_;
  EventStreams& streams_;
  const Timeouts timeouts_;
  int listenFd_;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::uint64_t nextId_ = 2;  // 0 and 1 name the listener and the wake-up
  std::map<std::uint64_t, Connection> connections_;

  std::mutex mailMutex_;
  std::vector<Finished> finished_;
  std::vector<std::uint64_t> readyStreams_;

  std::atomic<bool> stopping_{false};
  std::once_flag stopOnce_;
  std::unique_ptr<WorkerPool> workers_;
  std::thread thread_;
};

}  // namespace lorva::server
