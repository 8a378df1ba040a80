#include "engine/platform/config.h"

#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/core/utf8.h"
#include "engine/platform/url.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lorva {
namespace {

constexpr const char* kPrefix = "Configuração inválida: ";

std::string checkedAddress(const json::object& endpoints, std::string_view name, const std::string& current,
                           bool allowLoopbackHttp) {
  const json::value* v = json::field(endpoints, name);
  // An absent key keeps `current`, which is the default for the named endpoints and "" for a feed.
  if (!v) return current;
  if (!v->is_string()) throw UserError(std::string(kPrefix) + "endpoints." + std::string(name) + " deve ser um texto.");
  std::string address(v->get_string());
  while (!address.empty() && address.back() == '/') address.pop_back();
  // "<none>" is how a config file says a service is not used (the release value of some).
  if (address.empty() || address == "<none>") return "";
  auto url = parseUrl(address);
  // Any scheme other than https passes only when allowLoopbackHttp is set and the host is
  // loopback.
  bool ok = url && (url->scheme == "https" || (allowLoopbackHttp && isLoopbackHost(url->host)));
  if (!ok)
    throw UserError(std::string(kPrefix) + "endpoints." + std::string(name) +
                    " precisa ser um endereço https (http só para o próprio computador, com allowLoopbackHttp).");
  return address;
}

}  // namespace

std::optional<std::string> hostKey(std::string_view address) {
  auto url = parseUrl(address);
  if (!url) return std::nullopt;
  // The port joins the key only when parseUrl gives a nonzero one, so "h:8443" and "h" stay
  // distinct keys.
  return url->port ? url->host + ":" + std::to_string(url->port) : url->host;
}

std::vector<std::string> Config::allowedHosts() const {
  std::vector<std::string> hosts;
  auto add = [&](const std::string& address) {
    if (address.empty()) return;
    if (auto key = hostKey(address)) hosts.push_back(*key);
  };
  // Services switched off hold "" and are skipped, and an address that does not parse adds
  // nothing.
  for (const auto* a : {&aggregator, &centralBank, &ibge, &github, &server, &updates}) add(*a);
  for (const auto& [name, address] : feeds) add(address);
  return hosts;
}

Config parseConfig(std::string_view text) {
  // UTF-8 is checked before parsing, so a bad byte gets its own message.
  if (!isValidUtf8(text)) throw UserError(std::string(kPrefix) + "o arquivo não é um texto UTF-8 válido.");
  auto parsed = json::tryParse(text);
  if (!parsed || !json::isPlainObject(*parsed))
    throw UserError(std::string(kPrefix) + "o arquivo não é um objeto JSON.");
  Config c;
  c.allowLoopbackHttp = json::isTrue(*parsed, "allowLoopbackHttp");
  const json::object& endpoints = json::getObject(*parsed, "endpoints");
  c.aggregator = checkedAddress(endpoints, "aggregator", c.aggregator, c.allowLoopbackHttp);
  c.centralBank = checkedAddress(endpoints, "centralBank", c.centralBank, c.allowLoopbackHttp);
  c.ibge = checkedAddress(endpoints, "ibge", c.ibge, c.allowLoopbackHttp);
  c.github = checkedAddress(endpoints, "github", c.github, c.allowLoopbackHttp);
  c.server = checkedAddress(endpoints, "server", c.server, c.allowLoopbackHttp);
  c.updates = checkedAddress(endpoints, "updates", c.updates, c.allowLoopbackHttp);
  const json::object& feeds = json::getObject(endpoints, "feeds");
  for (const auto& [name, value] : feeds)
    c.feeds[std::string(name)] = checkedAddress(feeds, name, "", c.allowLoopbackHttp);
  return c;
}

Config loadConfig(const std::string& file) {
  std::string path = file;
  if (path.empty()) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    path = xdg && *xdg ? std::string(xdg) + "/lorva/config.json"
                       : std::string(home && *home ? home : ".") + "/.config/lorva/config.json";
    std::error_code ec;
    // Only the default path may be missing; a named file that cannot be opened throws below.
    // exists with an error code returns false on failure, so a default location that cannot be
    // checked also yields the defaults.
    if (!std::filesystem::exists(path, ec)) return Config{};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UserError("Não foi possível ler o arquivo de configuração " + path + ".");
  std::stringstream buf;
  buf << in.rdbuf();
  return parseConfig(buf.str());
}

}  // namespace lorva
