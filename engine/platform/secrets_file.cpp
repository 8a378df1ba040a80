#include "engine/core/json.h"
#include "engine/platform/private_folder.h"
#include "engine/platform/secrets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace lorva {
namespace {

class FileSecrets final : public Secrets {
 public:
  explicit FileSecrets(std::string path) : path_(std::move(path)) {}

  std::optional<std::string> get(std::string_view name) override {
    json::object map = read();
    const json::value* v = map.if_contains(name);
    if (v && v->is_string()) return std::string(v->get_string());
    return std::nullopt;
  }

  void set(std::string_view name, std::string_view value) override {
    json::object map = read();
    if (value.empty()) json::removeMember(map, name);
    else map[name] = value;
    write(json::stringify(map));
  }

  const char* kind() const override { return "file"; }

 private:
  json::object read() const {
    ensurePrivateDirectory(folder());
    int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return {};  // a missing map is an empty map
    if (fd < 0) throw std::runtime_error("não foi possível ler o cofre de segredos");
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
    ::close(fd);
    auto parsed = n == 0 ? json::tryParse(text) : std::nullopt;
    if (!parsed || !parsed->is_object()) throw std::runtime_error("o cofre de segredos está danificado");
    return parsed->get_object();
  }

  std::string folder() const { return std::filesystem::path(path_).parent_path().string(); }

  // Written to a private temporary file and renamed over the old one, so a crash never leaves half a map.
  void write(const std::string& text) const {
    ensurePrivateDirectory(folder());
    std::string tmp = path_ + ".tmp";
    int fd = createPrivateFile(tmp);
    if (fd < 0) throw std::runtime_error("não foi possível gravar o cofre de segredos");
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path_.c_str()) != 0) {
      ::unlink(tmp.c_str());
      throw std::runtime_error("não foi possível gravar o cofre de segredos");
    }
  }

  // A new file that nobody else prepared: never a link and never an existing file, owner-only from the
  // start. A leftover of an interrupted write (only we can write into the private folder) is removed once.
  static int createPrivateFile(const std::string& path) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), kFlags, 0600);
    return fd;
  }

  std::string path_;
};

}  // namespace

const std::vector<std::string>& secretNames() {
  static const std::vector<std::string> names = {"github-token", "sync-password",    "account-token",
                                                 "account-key",  "pluggy-client-id", "pluggy-client-secret",
                                                 "server-token"};
  return names;
}

bool isSecretName(std::string_view name) {
  const auto& names = secretNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::unique_ptr<Secrets> openFileSecrets(const std::string& path) { return std::make_unique<FileSecrets>(path); }

}  // namespace lorva
