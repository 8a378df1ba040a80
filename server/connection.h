// One client connection of the loopback server, as its loop sees it: where the connection is in its
// request's life, what arrived and what is still to send, and when it is given up. Owned and touched by
// the server's loop thread only.
#pragma once

#include "server/event_streams.h"
#include "server/http_message.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace lorva::server {

using SteadyClock = std::chrono::steady_clock;

// After a refusal, at most this much of what the client still sends is read and dropped.
constexpr std::size_t kLingerBytes = 1024 * 1024;

enum class Phase {
  Head,     // waiting for (the rest of) a request head
  Body,     // reading an admitted request's body
  Working,  // a worker is answering; nothing is read
  Stream,   // an event stream: events are written, what the client sends is dropped
  Closing,  // the answer is sent and writing is shut; dropping input until the client closes
};

struct Connection {
  std::uint64_t id = 0;
  int fd = -1;
  Phase phase = Phase::Head;
  std::string in;   // received and not yet used
  std::string out;  // still to send
  std::size_t sent = 0;
  HttpRequest request;
  bool closeAfterWrite = false;
  bool peerClosed = false;  // the client shut its side: answer what arrived, then close
  bool admitted = false;    // passed the access checks at least once
  std::size_t lingered = 0;
  std::uint32_t interest = 0;  // the epoll events asked for now
  // When the connection is given up: its phase's limit, and a write the client does not take.
  SteadyClock::time_point deadline = SteadyClock::time_point::max();
  SteadyClock::time_point writeDeadline = SteadyClock::time_point::max();
  SteadyClock::time_point nextKeepAlive = SteadyClock::time_point::max();
  std::shared_ptr<EventStreams::Stream> stream;

  bool writing() const { return sent < out.size(); }
};

}  // namespace lorva::server
