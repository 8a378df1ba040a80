/*
 * Keeps each stored version of an account's files as its own file under root/{userId}/{version}.
 * write creates the file exclusively, writes all of it and syncs it, then syncs the folder, and it
 * deletes the partial file on any failure, so a version name on disk only ever holds complete
 * bytes. read, remove and removeAll build the same paths. They turn bad version ids or missing
 * files into an empty result or a quiet no-op rather than an error. Version ids must be 32
 * lowercase hex characters before any path is built, so they cannot carry a separator or "..".
 */
#include "account_server/file_vault.h"

#include "account_server/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lorva::account {
namespace {

namespace fs = std::filesystem;

// Opening and fsyncing a directory makes its entries durable, such as a freshly created file name.
// The descriptor is closed before the error check, so a failed fsync does not leak it.
void syncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("não abriu " + path + ": " + std::strerror(errno));
  int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) throw std::runtime_error("não gravou " + path + ": " + std::strerror(errno));
}

bool isVersion(const std::string& v) {
  if (v.size() != 32) return false;
  for (char c : v)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// For example, "anexos_7.bin" passes, while ".hidden", "a/b" and a 201-character name fail.
bool isValidFileName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

FileVault::FileVault(std::string root) : root_(std::move(root)) {
  fs::create_directories(root_);
  // replace sets exactly owner read, write and execute, even on a root that already existed with
  // wider rights.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::replace);
}

// 16 random bytes as hex give 32 characters, the length that isVersion demands.
std::string FileVault::newVersion() { return hex(randomBytes(16)); }

std::string FileVault::folder(std::int64_t userId) const { return root_ + "/" + std::to_string(userId); }

void FileVault::write(std::int64_t userId, const std::string& version, const std::string& bytes) const {
  if (!isVersion(version)) throw std::runtime_error("versão inválida");
  std::string dir = folder(userId);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("não criou " + dir + ": " + std::strerror(errno));
  std::string path = dir + "/" + version;
  // O_EXCL makes the call fail if that version already exists, so a write never overwrites a
  // stored version.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("não criou " + path + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal that arrives before any byte is written is retried, not treated as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw std::runtime_error("não gravou " + path + ": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  // The file's bytes are synced before the folder, so the name is made durable only after the
  // content it points to.
  int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) {
    ::unlink(path.c_str());
    throw std::runtime_error("não gravou " + path);
  }
  syncPath(dir, O_RDONLY | O_DIRECTORY);
}

std::optional<std::string> FileVault::read(std::int64_t userId, const std::string& version) const {
  if (!isVersion(version)) return std::nullopt;
  std::ifstream in(folder(userId) + "/" + version, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

void FileVault::remove(std::int64_t userId, const std::string& version) const {
  // A malformed version or a missing file is ignored, and unlink's result is not checked.
  if (isVersion(version)) ::unlink((folder(userId) + "/" + version).c_str());
}

void FileVault::removeAll(std::int64_t userId) const {
  std::error_code ignored;
  // The error_code overload keeps a missing folder or a failed deletion from throwing.
  fs::remove_all(folder(userId), ignored);
}

}  // namespace lorva::account
