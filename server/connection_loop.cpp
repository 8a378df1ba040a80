#include "server/connection_loop.h"

#include "server/memory_release.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace lorva::server {
namespace {

constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
// Operations run one at a time on the engine's store thread; a few workers keep file answers and
// result writing going meanwhile.
constexpr std::size_t kWorkers = 4;
constexpr std::size_t kReadChunk = 64 * 1024;
// Work that touched this much memory hands the freed pages back to the system, so that one large
// request does not leave its peak in the process.
constexpr std::size_t kReleaseAfterBytes = 1024 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

void addOrChange(int epollFd, int op, int fd, std::uint64_t id, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  epoll_ctl(epollFd, op, fd, &event);
}

}  // namespace

ConnectionLoop::ConnectionLoop(int listenFd, const RequestHandler& handler, EventStreams& streams, Timeouts timeouts)
    : handler_(handler), streams_(streams), timeouts_(timeouts), listenFd_(listenFd) {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ < 0 || wakeFd_ < 0) {
    for (int fd : {epollFd_, wakeFd_, listenFd_}) {
      if (fd >= 0) ::close(fd);
    }
    throw std::runtime_error("epoll/eventfd indisponível");
  }
  addOrChange(epollFd_, EPOLL_CTL_ADD, listenFd_, kListenerId, EPOLLIN);
  addOrChange(epollFd_, EPOLL_CTL_ADD, wakeFd_, kWakeId, EPOLLIN);
  workers_ = std::make_unique<WorkerPool>(kWorkers);
  thread_ = std::thread([this] { run(); });
}

ConnectionLoop::~ConnectionLoop() {
  stop();
  ::close(epollFd_);
  ::close(wakeFd_);
}

void ConnectionLoop::stop() {
  std::call_once(stopOnce_, [this] {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    // New connections are refused from now on instead of waiting in the backlog for nobody.
    ::close(listenFd_);
    listenFd_ = -1;
    workers_.reset();  // their answers go to a mailbox nobody reads any more
  });
}

void ConnectionLoop::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void ConnectionLoop::post(Finished finished) {
  {
    std::lock_guard lock(mailMutex_);
    finished_.push_back(std::move(finished));
  }
  wake();
}

void ConnectionLoop::run() {
  epoll_event events[64];
  while (!stopping_) {
    int n = epoll_wait(epollFd_, events, 64, waitMilliseconds());
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n && !stopping_; ++i) {
      std::uint64_t id = events[i].data.u64;
      if (id == kListenerId) acceptAll();
      else if (id == kWakeId) takeMail();
      else onEvents(id, events[i].events);
    }
    expire();
  }
  // Event streams end properly where the socket takes it at once; every connection closes.
  for (auto& [id, c] : connections_) {
    if (c.phase == Phase::Stream && !c.writing()) {
      std::string end = chunk("");
      [[maybe_unused]] ssize_t n = ::send(c.fd, end.data(), end.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
  while (!connections_.empty()) closeConnection(connections_.begin()->second);
}

int ConnectionLoop::waitMilliseconds() const {
  auto next = SteadyClock::time_point::max();
  for (const auto& [id, c] : connections_) next = std::min({next, c.deadline, c.writeDeadline, c.nextKeepAlive});
  if (next == SteadyClock::time_point::max()) return -1;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - SteadyClock::now()).count();
  return int(std::clamp<decltype(wait)>(wait, 0, 60'000));
}

void ConnectionLoop::acceptAll() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (connections_.size() >= kMaxConnections && !evictUnadmitted()) {
      ::close(fd);
      continue;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection c;
    c.id = nextId_++;
    c.fd = fd;
    c.interest = EPOLLIN;
    c.deadline = SteadyClock::now() + timeouts_.head;
    std::uint64_t id = c.id;
    addOrChange(epollFd_, EPOLL_CTL_ADD, fd, id, c.interest);
    connections_.emplace(id, std::move(c));
  }
}

// The connection that has waited longest without ever showing credentials makes room.
bool ConnectionLoop::evictUnadmitted() {
  Connection* oldest = nullptr;
  for (auto& [id, c] : connections_) {
    if (!c.admitted && c.phase == Phase::Head && (!oldest || c.deadline < oldest->deadline)) oldest = &c;
  }
  if (!oldest) return false;
  closeConnection(*oldest);
  return true;
}

void ConnectionLoop::onEvents(std::uint64_t id, std::uint32_t events) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  // Both directions are gone (or the socket failed): nothing can be answered any more.
  if (events & (EPOLLHUP | EPOLLERR)) {
    closeConnection(c);
    return;
  }
  if ((events & EPOLLIN) && !receive(c)) return;
  advance(c);
}

bool ConnectionLoop::receive(Connection& c) {
  char buffer[kReadChunk];
  for (;;) {
    std::size_t budget = sizeof buffer;
    if (c.phase == Phase::Head) budget = kMaxHeadBytes + 8 > c.in.size() ? kMaxHeadBytes + 8 - c.in.size() : 0;
    if (c.phase == Phase::Body)
      budget = c.request.contentLength > c.in.size() ? c.request.contentLength - c.in.size() : 0;
    if (c.phase == Phase::Working || c.peerClosed) budget = 0;
    if (budget == 0) return true;
    ssize_t n = ::recv(c.fd, buffer, std::min(budget, sizeof buffer), 0);
    if (n > 0) {
      if (c.phase == Phase::Closing) {
        c.lingered += std::size_t(n);
        if (c.lingered > kLingerBytes) return closeConnection(c);
      } else if (c.phase != Phase::Stream) {
        c.in.append(buffer, std::size_t(n));
        if (c.phase == Phase::Body) c.deadline = SteadyClock::now() + timeouts_.stall;
      }
      continue;
    }
    if (n == 0) {
      if (c.phase == Phase::Closing || c.phase == Phase::Stream) return closeConnection(c);
      c.peerClosed = true;
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return closeConnection(c);
  }
}

// Writes what can be written now; false when the connection failed (and is closed).
bool ConnectionLoop::write(Connection& c, bool& blocked) {
  blocked = false;
  while (c.writing()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += std::size_t(n);
      c.writeDeadline = SteadyClock::time_point::max();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      blocked = true;
      if (c.writeDeadline == SteadyClock::time_point::max()) c.writeDeadline = SteadyClock::now() + timeouts_.stall;
      return true;
    }
    return closeConnection(c);
  }
  // A large answer's buffer is given back rather than kept for the connection's next, small ones.
  if (c.out.capacity() > kReadChunk) c.out = std::string();
  else c.out.clear();
  c.sent = 0;
  // The next request's time starts once the answer is out, however long a large answer took to take.
  if (c.phase == Phase::Head) c.deadline = SteadyClock::now() + timeouts_.head;
  if (c.phase == Phase::Stream) c.nextKeepAlive = SteadyClock::now() + timeouts_.streamKeepAlive;
  return true;
}

// Moves the connection on as far as it can go now: writes, then parses, admits and dispatches what
// arrived, or takes an event stream's text. False when the connection was closed.
bool ConnectionLoop::advance(Connection& c) {
  for (;;) {
    if (c.writing()) {
      bool blocked = false;
      if (!write(c, blocked)) return false;
      if (blocked) break;
      if (c.closeAfterWrite) {
        c.closeAfterWrite = false;
        if (c.peerClosed) return closeConnection(c);
        // Shut our side and drop what still arrives, so the client reads the answer before the close.
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Phase::Closing;
        c.deadline = SteadyClock::now() + timeouts_.linger;
        break;
      }
    }
    if (c.closeAfterWrite || !step(c)) break;
  }
  if (c.peerClosed && !c.writing() && (c.phase == Phase::Head || c.phase == Phase::Body)) return closeConnection(c);
  std::uint32_t interest = 0;
  if (c.writing()) interest = EPOLLOUT;
  else if (c.phase != Phase::Working && !c.peerClosed) interest = EPOLLIN;
  if (interest != c.interest) {
    c.interest = interest;
    addOrChange(epollFd_, EPOLL_CTL_MOD, c.fd, c.id, interest);
  }
  return true;
}

// One move of the request's life; false when nothing more can happen until the client or a worker acts.
bool ConnectionLoop::step(Connection& c) {
  switch (c.phase) {
    case Phase::Head: return stepHead(c);
    case Phase::Body:
      if (c.in.size() < c.request.contentLength) return false;
      // The body usually ends what arrived: it moves to the worker whole, and no copy of a large body
      // stays with the connection.
      if (c.in.size() == c.request.contentLength) {
        c.request.body = std::move(c.in);
        c.in = std::string();
      } else {
        c.request.body = c.in.substr(0, c.request.contentLength);
        c.in = c.in.substr(c.request.contentLength);
      }
      dispatch(c);
      return false;
    case Phase::Stream: {
      auto taken = c.stream->take();
      if (!taken.text.empty()) c.out += chunk(taken.text);
      if (!taken.open) {
        c.out += chunk("");
        c.closeAfterWrite = true;
      }
      return c.writing();
    }
    case Phase::Working:
    case Phase::Closing: return false;
  }
  return false;
}

bool ConnectionLoop::stepHead(Connection& c) {
  HeadResult head = parseRequestHead(c.in, c.request);
  if (head.state == HeadParse::Incomplete) return false;
  if (head.state == HeadParse::Invalid) {
    c.out += serialize(head.refusal);
    c.closeAfterWrite = true;
    return true;
  }
  c.in.erase(0, head.headBytes);
  if (auto refused = handler_.admit(c.request)) {
    c.out += serialize(*refused);
    c.closeAfterWrite = refused->close;
    c.deadline = SteadyClock::time_point::max();  // until the refusal is out
    return true;
  }
  c.admitted = true;
  if (c.request.contentLength == 0) {
    dispatch(c);
    return false;
  }
  if (c.request.expectsContinue) c.out += kContinue;
  c.phase = Phase::Body;
  c.deadline = SteadyClock::now() + timeouts_.stall;
  return true;
}

void ConnectionLoop::dispatch(Connection& c) {
  c.phase = Phase::Working;
  c.deadline = SteadyClock::time_point::max();
  workers_->submit([this, id = c.id, request = std::move(c.request)]() mutable {
    HttpResponse response = handler_.respond(request);
    std::size_t touched = request.body.size() + response.body.size();
    Finished finished{id, serialize(response), response.close, response.eventStream};
    request = HttpRequest{};
    response = HttpResponse{};
    if (touched >= kReleaseAfterBytes) releaseFreedMemory();
    post(std::move(finished));
  });
  c.request = HttpRequest{};
}

void ConnectionLoop::takeMail() {
  std::uint64_t count;
  [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
  std::vector<Finished> finished;
  std::vector<std::uint64_t> ready;
  {
    std::lock_guard lock(mailMutex_);
    finished.swap(finished_);
    ready.swap(readyStreams_);
  }
  for (auto& f : finished) deliver(std::move(f));
  for (std::uint64_t id : ready) {
    auto it = connections_.find(id);
    if (it != connections_.end() && it->second.phase == Phase::Stream) advance(it->second);
  }
}

void ConnectionLoop::deliver(Finished finished) {
  auto it = connections_.find(finished.id);
  if (it == connections_.end()) return;  // the client left while its request was answered
  Connection& c = it->second;
  c.out += finished.bytes;
  if (finished.eventStream) {
    c.phase = Phase::Stream;
    c.deadline = SteadyClock::time_point::max();
    c.nextKeepAlive = SteadyClock::now() + timeouts_.streamKeepAlive;
    std::uint64_t id = c.id;
    // Called under the stream's lock from the emitting thread; the loop takes the text itself.
    c.stream = streams_.open([this, id] {
      {
        std::lock_guard lock(mailMutex_);
        readyStreams_.push_back(id);
      }
      wake();
    });
  } else {
    c.phase = Phase::Head;
    c.closeAfterWrite = finished.close || c.peerClosed;
  }
  advance(c);
}

void ConnectionLoop::expire() {
  auto now = SteadyClock::now();
  std::vector<std::uint64_t> due;
  for (const auto& [id, c] : connections_) {
    if (now >= std::min({c.deadline, c.writeDeadline, c.nextKeepAlive})) due.push_back(id);
  }
  for (std::uint64_t id : due) {
    Connection& c = connections_.at(id);
    if (now >= c.deadline || now >= c.writeDeadline) {
      closeConnection(c);
    } else if (!c.writing()) {
      c.out += chunk(kStreamKeepAlive);
      advance(c);
    } else {
      c.nextKeepAlive = SteadyClock::time_point::max();  // the write in progress shows it alive
    }
  }
}

bool ConnectionLoop::closeConnection(Connection& c) {
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
  ::close(c.fd);
  connections_.erase(c.id);  // destroys its event stream, which leaves the bus
  return false;
}

}  // namespace lorva::server
