// Splitting web addresses into their parts, and telling loopback hosts. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorva {

struct Url {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case; an IPv6 address keeps its brackets ("[::1]")
  int port = 0;        // 0 when the address gives none
  std::string path;    // from the first "/" (query included), "" when none
};

// Nothing when the text is not an absolute http(s) address with a host, or has user info, spaces or
// control characters, or a port outside 1..65535.
std::optional<Url> parseUrl(std::string_view text);

// "localhost", 127.0.0.0/8 or [::1].
bool isLoopbackHost(std::string_view host);

// Percent-encodes one path segment as encodeURIComponent does.
std::string encodeUriComponent(std::string_view text);

}  // namespace lorva
