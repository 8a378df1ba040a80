/*
 * Starts the program with posix_spawn, its stderr sent into a pipe, and runs two threads: one
 * waits for the exit code and the other appends stderr chunks to text_. Both threads write under
 * mutex_ and notify changed_, and waitForTrace and waitForExit wait on that. The destructor
 * signals the process, waits for it, joins the waiter, then stops and joins the reader before
 * closing the pipe. The free functions run wmctrl and xprop through the shell and read what they
 * print.
 */
#include "tests/host/desktop_program.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <csignal>
#include <cstdio>

extern char** environ;

namespace lorva::testing {
namespace {

// Runs `command` through the shell and returns everything it printed to stdout, or an empty text
// when the pipe cannot be opened.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

}  // namespace

DesktopProgram::DesktopProgram(const std::string& binary, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // emplace keeps any LORVA_HOST_TRACE the caller gave, so tracing is on unless the caller sets it
  // otherwise. insert_or_assign then lets every caller entry replace the inherited one.
  std::map<std::string, std::string> extra = env;
  extra.emplace("LORVA_HOST_TRACE", std::string(1, '1'));
  for (const auto& [k, v] : extra) merged.insert_or_assign(k, v);
  std::vector<std::string> envText;
  for (const auto& [k, v] : merged) {
    std::string entry = k;
    entry += '=';
    entry += v;
    envText.push_back(std::move(entry));
  }
  // envp and argv point into envText and argText, which outlive the spawn call. Both end with the
  // null entry that exec expects.
  std::vector<char*> envp, argv;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText{binary};
  argText.insert(argText.end(), args.begin(), args.end());
  for (auto& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child writes its stderr into the pipe and gets no copy of the read end.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent's write end is closed, read returns 0 only after every writer in the child and
  // its helpers is gone.
  close(fds[1]);
  stderr_ = fds[0];
  waiter_ = std::thread([this] {
    int status = 0;
    int code = -1;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::lock_guard lock(mutex_);
    exit_ = code;
    changed_.notify_all();
  });
  // The web view's helper processes inherit stderr and may outlive the program for a moment, so the
  // reader stops on request instead of waiting for the pipe to close.
  reader_ = std::thread([this] {
    char buffer[4096];
    while (!stopReading_) {
      pollfd ready{stderr_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      ssize_t n = read(stderr_, buffer, sizeof buffer);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      text_.append(buffer, static_cast<size_t>(n));
      changed_.notify_all();
    }
  });
}

DesktopProgram::~DesktopProgram() {
  bool running;
  {
    std::lock_guard lock(mutex_);
    // SIGTERM goes only to a process that is still running. A failed spawn leaves pid_ at -1, so
    // nothing is signalled.
    running = !exit_ && pid_ > 0;
  }
  if (running) kill(pid_, SIGTERM);
  // If the process is still alive ten seconds after TERM, it is killed, so the waiter's waitpid
  // returns and the join below does not hang.
  if (!waitForExit(10s) && pid_ > 0) kill(pid_, SIGKILL);
  if (waiter_.joinable()) waiter_.join();
  // The reader polls every 50 ms, so it sees this flag within one poll even while helpers keep the
  // pipe open.
  stopReading_ = true;
  if (reader_.joinable()) reader_.join();
  if (stderr_ >= 0) close(stderr_);
}

bool DesktopProgram::waitForTrace(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::string line = "lorva-host: ";
  line += text;
  // The predicate is checked before any wait, so a line already collected returns at once. Each
  // stderr chunk wakes the wait to search the whole text again.
  return changed_.wait_for(lock, timeout, [&] { return text_.find(line) != std::string::npos; });
}

std::optional<int> DesktopProgram::waitForExit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return exit_.has_value(); });
  // Gives the current state even on timeout, nullopt while the process runs. With 0 ms it only
  // checks and does not wait.
  return exit_;
}

std::string DesktopProgram::output() {
  std::lock_guard lock(mutex_);
  return text_;
}

std::optional<std::string> shownLorvaWindow() {
  std::string list = commandOutput("wmctrl -l 2>/dev/null");
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    // When the last line has no newline, end is npos and substr takes the rest of the text.
    std::string line = list.substr(start, end - start);
    // The window id is the first field of the line, the text before the first space.
    if (line.size() > 6 && line.ends_with(" Lorva")) return line.substr(0, line.find(' '));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

bool maximized(const std::string& id) {
  std::string command = "xprop -id ";
  command += id;
  command += " _NET_WM_STATE 2>/dev/null";
  std::string state = commandOutput(command);
  return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
         state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

// -F makes wmctrl match the title exactly, and -c asks the window manager to close that window
// gracefully.
void requestClose() { std::system("wmctrl -F -c Lorva"); }

}  // namespace lorva::testing
