// The device's config file: every outside base address, with the release values as defaults, and
// whether plain HTTP to loopback is allowed (tests, a stand-in server on the same machine). The HTTP
// allow-list is built from these addresses. Immutable once loaded; safe to share between threads.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorva {

struct Config {
  std::string aggregator = "https://api.pluggy.ai";
  std::string centralBank = "https://api.bcb.gov.br";
  std::string ibge = "https://servicodados.ibge.gov.br";
  std::string github = "https://api.github.com";
  std::string server;                        // the maker's server; empty: account calls answer the demo-version message
  std::string updates;                       // empty: no update store
  std::map<std::string, std::string> feeds;  // news source → RSS address
  bool allowLoopbackHttp = false;

  // The hosts of every configured address (lower case, with ":port" when the address gives one).
  std::vector<std::string> allowedHosts() const;
};

// Reads the JSON text of a config file. Every key is optional; an address "<none>" (or "") means the
// service is not used. Throws UserError when the text is not
// UTF-8, not a JSON object or an address is not https (or http to loopback with allowLoopbackHttp). Trailing "/"
// of each address is removed.
Config parseConfig(std::string_view text);

// `file`, or $XDG_CONFIG_HOME/lorva/config.json (~/.config/lorva/config.json) when `file` is empty;
// the defaults when that default file does not exist. Throws UserError when a named file is missing
// or any file is invalid.
Config loadConfig(const std::string& file);

// The host key of an address as allowedHosts lists it, or nothing when the address is malformed.
std::optional<std::string> hostKey(std::string_view address);

}  // namespace lorva
