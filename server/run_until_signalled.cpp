// Kept apart from serveMain so that it links without the engine.
#include "server/serve_main.h"

#include "server/loopback_server.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace lorva::server {

namespace {

// Written by the signal handler, read by the waiting thread: the only async-signal-safe hand-off.
int gWakeFd = -1;

void onStopSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(gWakeFd, &byte, 1);
  errno = saved;
}

// Installs the stop handlers for its lifetime and restores the previous ones after.
class StopSignals {
 public:
  StopSignals() {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    gWakeFd = fds_[1];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
  }

  ~StopSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    gWakeFd = -1;
    close(fds_[0]);
    close(fds_[1]);
  }

  void wait() {
    char byte;
    while (read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  int fds_[2] = {-1, -1};
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

}  // namespace

void runUntilSignalled(LoopbackServer& server, std::ostream& out) {
  StopSignals signals;
  out << server.address() << '\n' << std::flush;
  signals.wait();
  server.stop();
}

}  // namespace lorva::server
