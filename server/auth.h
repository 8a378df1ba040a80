// Who may talk to the loopback server. A page on another site can reach 127.0.0.1 too, so every
// request must name our own host (against DNS rebinding), come from our own origin when a browser
// says where it comes from, and carry either the launch secret or the session cookie that opening
// the secret's address set. The checks are pure; an AccessGate is immutable after construction and
// safe to share between threads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lorva::server {

// 32 bytes from OpenSSL's RAND_bytes as base64url without padding (43 characters).
// Throws std::runtime_error if the random source fails.
std::string randomSecret();

// `size` bytes in the URL-safe base64 alphabet of RFC 4648, without padding.
std::string base64Url(const unsigned char* bytes, std::size_t size);

// True when both texts are equal; the time taken does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// The credentials of "Authorization: Bearer <token>"; nothing for any other scheme or shape.
std::optional<std::string_view> bearerToken(std::string_view authorization);

// The value of cookie `name` in a Cookie header ("a=1; b=2"); nothing when absent.
std::optional<std::string_view> cookieValue(std::string_view cookieHeader, std::string_view name);

class AccessGate {
 public:
  // Draws a fresh launch secret and a separate session value for a server listening on `port`.
  explicit AccessGate(int port);
  // For tests: fixed values.
  AccessGate(int port, std::string secret, std::string session);

  const std::string& secret() const { return secret_; }

  // "127.0.0.1:PORT" or "localhost:PORT", exactly.
  bool hostAllowed(std::string_view host) const;
  // No Origin header at all, or "http://127.0.0.1:PORT" / "http://localhost:PORT".
  bool originAllowed(const std::optional<std::string_view>& origin) const;
  // The launch secret itself (from the address's ?token=).
  bool secretMatches(std::string_view candidate) const;
  // A bearer token equal to the secret, or our session cookie.
  bool authorised(std::string_view authorizationHeader, std::string_view cookieHeader) const;

  // The Set-Cookie value that opens a session: HttpOnly, SameSite=Strict, Path=/, no expiry. The
  // name carries the port because browsers share cookies between ports of one host.
  std::string sessionCookie() const;

 private:
  std::string cookieName() const;

  int port_;
  std::string secret_;
  std::string session_;
};

}  // namespace lorva::server
