#include "cli/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lorva::cli {

std::optional<std::string> readInput(const std::string& path) {
  bool standardInput = path == "-";
  int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[64 * 1024];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, std::size_t(n));
  }
  if (!standardInput) ::close(fd);
  if (n < 0) return std::nullopt;  // a folder reads as EISDIR; any other failure is as bad
  return text;
}

}  // namespace lorva::cli
