// The one HTTP client of the engine, over libcurl: TLS verification on, connect and total timeouts,
// redirects never followed, https only to hosts on the allow-list built from the config, and plain http
// only to loopback when the config allows it. Safe to share between threads; each call blocks its
// caller, so never call it on the store thread.
#pragma once

#include "engine/platform/config.h"

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lorva {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  long connectTimeoutMs = 10000;
  long timeoutMs = 60000;
  // A longer answer ends the transfer with NetworkError; 0 means no limit.
  std::size_t maxBodyBytes = 0;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case; the last value of a repeated name
  bool ok() const { return status >= 200 && status < 300; }
};

// The request never reached an answer: refused address, DNS, connection, TLS or timeout. `what()` is a
// short reason for diagnostics, never shown as it is.
struct NetworkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The address is not one this program may call (not on the allow-list, or plain http where not allowed).
struct AddressRefused : NetworkError {
  using NetworkError::NetworkError;
};

class HttpClient {
 public:
  explicit HttpClient(Config config);
  // Sends the request and returns any answer, whatever its status. Throws AddressRefused before any
  // traffic when the address is refused, NetworkError when no answer came.
  HttpResponse send(const HttpRequest& request) const;
  // Whether `url` may be called.
  bool allows(const std::string& url) const;
  const Config& config() const { return config_; }

 private:
  Config config_;
  std::vector<std::string> hosts_;
};

}  // namespace lorva
