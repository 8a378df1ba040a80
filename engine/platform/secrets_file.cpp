#include "engine/core/json.h"
#include "engine/platform/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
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
    std::ifstream in(path_, std::ios::binary);
    if (!in) return {};  // a missing map is an empty map
    std::stringstream buf;
    buf << in.rdbuf();
    auto parsed = json::tryParse(buf.str());
    if (!parsed || !parsed->is_object()) throw std::runtime_error("o cofre de segredos está danificado");
    return parsed->get_object();
  }

  // Written to a private temporary file and renamed over the old one, so a crash never leaves half a map.
  void write(const std::string& text) const {
    std::string tmp = path_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("não foi possível gravar o cofre de segredos");
    ::fchmod(fd, 0600);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path_.c_str()) != 0) {
      ::unlink(tmp.c_str());
      throw std::runtime_error("não foi possível gravar o cofre de segredos");
    }
  }

  std::string path_;
};

}  // namespace

const std::vector<std::string>& secretNames() {
  static const std::vector<std::string> names = {"github-token",     "sync-password",        "account-token",
                                                 "account-key",      "pluggy-client-id",     "pluggy-client-secret",
                                                 "server-token"};
  return names;
}

bool isSecretName(std::string_view name) {
  const auto& names = secretNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::unique_ptr<Secrets> openFileSecrets(const std::string& path) { return std::make_unique<FileSecrets>(path); }

}  // namespace lorva
