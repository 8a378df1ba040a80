/*
 * parseUrl first rejects spaces, control bytes and backslashes. It then splits the text into
 * scheme, authority and path, and the authority into host and port. It keeps only http(s) with a
 * host, no user info and a valid port. isLoopbackHost and encodeUriComponent work on their own.
 */
#include "engine/platform/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lorva {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isIpv4Loopback(std::string_view host) {
  int parts = 0;
  size_t pos = 0;
  int first = -1;
  while (pos <= host.size()) {
    size_t dot = host.find('.', pos);
    std::string_view part = host.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
    int n = 0;
    // The part has already been checked to be 1 to 3 digits, so this conversion always succeeds.
    std::from_chars(part.data(), part.data() + part.size(), n);
    if (n > 255) return false;
    if (parts == 0) first = n;
    ++parts;
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return parts == 4 && first == 127;
}

}  // namespace

std::optional<Url> parseUrl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  size_t sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  Url url;
  url.scheme = lower(text.substr(0, sep));
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(sep + 3);
  // The authority ends at the first "/", "?" or "#"; everything from there on is kept as the path.
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (end != std::string_view::npos) url.path = std::string(rest.substr(end));
  if (url.path.size() && url.path[0] != '/') url.path = "/" + url.path;
  // An "@" means user info, which is refused.
  if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;
  std::string_view host = authority, port;
  // A bracketed IPv6 host keeps its brackets, and only ":port" may follow the "]": "[::1]:8080"
  // gives the host "[::1]" and the port 8080.
  if (authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  url.host = lower(host);
  if (!port.empty()) {
    int n = 0;
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    // The whole port text must be digits: "80x" fails the end check, and "-1" parses but falls
    // below 1.
    if (ec != std::errc() || p != port.data() + port.size() || n < 1 || n > 65535) return std::nullopt;
    url.port = n;
  }
  return url;
}

bool isLoopbackHost(std::string_view host) { return host == "localhost" || host == "[::1]" || isIpv4Loopback(host); }

std::string encodeUriComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned char, so c >> 4 and c & 15 both index 0..15. A space becomes "%20", and each
  // byte of a multibyte UTF-8 character is encoded on its own.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
        c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace lorva
