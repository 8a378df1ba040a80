// How long the loopback server waits on a client before giving the connection up. The defaults are the
// program's; tests shorten them to see each limit act.
#pragma once

#include <chrono>

namespace lorva::server {

struct Timeouts {
  // A request head must arrive whole within this (also the idle time of a kept-alive connection): a
  // client that trickles bytes holds a connection no longer, whatever it sends.
  std::chrono::milliseconds head{10'000};
  // Between two pieces of an admitted body, and for a write the client does not take.
  std::chrono::milliseconds stall{30'000};
  // After a refusal, what the client still sends is read and dropped this long at most, so that it
  // sees the answer rather than a reset.
  std::chrono::milliseconds linger{2'000};
  // A quiet event stream sends a comment this often.
  std::chrono::milliseconds streamKeepAlive{15'000};
};

}  // namespace lorva::server
