/*
 * Implements the loopback server's access checks. Secrets are OpenSSL random bytes in unpadded
 * base64url, compared in constant time, and pulled from Authorization and Cookie headers by small
 * parsers that trim spaces and tabs. AccessGate binds these to one port: host and origin must name
 * that port exactly. A request is authorised by the launch secret as a bearer token, or by the
 * session value in a cookie whose name carries the port.
 */
#include "server/auth.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace lorva::server {

namespace {

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// ASCII-only case folding, so "bearer " and "BEARER " match the scheme as well.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string base64Url(const unsigned char* bytes, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Unpadded length is ceil(4n/3): 32 bytes gives 43 characters.
  out.reserve((size * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A leftover byte gives two characters and two leftover bytes give three, with no '=' padding.
  // 32 bytes is 10 groups plus 2, so 40 + 3 = 43.
  if (size - i == 1) {
    unsigned v = unsigned(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (size - i == 2) {
    unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::string randomSecret() {
  std::array<unsigned char, 32> bytes{};
  // Any result other than 1 throws, so no secret is built from bytes the random source did not
  // fill.
  if (RAND_bytes(bytes.data(), int(bytes.size())) != 1) {
    throw std::runtime_error("random source failed");
  }
  std::string text = base64Url(bytes.data(), bytes.size());
  // The raw bytes are wiped; only the encoded text leaves the function.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return text;
}

bool sameSecret(std::string_view a, std::string_view b) {
  // Lengths are public (every secret is 43 characters); only the content must not leak.
  if (a.size() != b.size()) return false;
  // The size check comes first because `CRYPTO_memcmp` compares a single shared length.
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string_view> bearerToken(std::string_view authorization) {
  authorization = trimSpaces(authorization);
  constexpr std::string_view kScheme = "Bearer ";
  // At least one character must follow "Bearer ", so "Bearer" or "Bearer   " (trimmed to "Bearer")
  // give nothing.
  if (authorization.size() <= kScheme.size() ||
      !equalsIgnoringAsciiCase(authorization.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  std::string_view token = trimSpaces(authorization.substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return token;
}

std::optional<std::string_view> cookieValue(std::string_view cookieHeader, std::string_view name) {
  while (!cookieHeader.empty()) {
    std::size_t end = cookieHeader.find(';');
    std::string_view pair = trimSpaces(cookieHeader.substr(0, end));
    // Pairs are split on ';', and a pair without '=' is skipped. The first pair with the exact
    // name wins: "a=1; n=x; n=y" gives "x" for "n".
    cookieHeader = end == std::string_view::npos ? std::string_view{} : cookieHeader.substr(end + 1);
    std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    if (trimSpaces(pair.substr(0, eq)) == name) return trimSpaces(pair.substr(eq + 1));
  }
  return std::nullopt;
}

// Two separate draws, so the cookie value never equals the launch token.
AccessGate::AccessGate(int port) : AccessGate(port, randomSecret(), randomSecret()) {}

AccessGate::AccessGate(int port, std::string secret, std::string session)
    : port_(port), secret_(std::move(secret)), session_(std::move(session)) {}

bool AccessGate::hostAllowed(std::string_view host) const {
  std::string suffix = ":" + std::to_string(port_);
  // Exact text match: "localhost:8080" passes for port 8080, while a missing port or another host
  // spelling fails.
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool AccessGate::originAllowed(const std::optional<std::string_view>& origin) const {
  // A request without Origin is judged by host and credentials alone.
  if (!origin) return true;
  std::string suffix = ":" + std::to_string(port_);
  return *origin == "http://127.0.0.1" + suffix || *origin == "http://localhost" + suffix;
}

bool AccessGate::secretMatches(std::string_view candidate) const { return sameSecret(candidate, secret_); }

bool AccessGate::authorised(std::string_view authorizationHeader, std::string_view cookieHeader) const {
  // The bearer token is tried first; the session cookie is the fallback.
  if (auto token = bearerToken(authorizationHeader); token && sameSecret(*token, secret_)) {
    return true;
  }
  auto session = cookieValue(cookieHeader, cookieName());
  return session && sameSecret(*session, session_);
}

std::string AccessGate::sessionCookie() const {
  return cookieName() + "=" + session_ + "; HttpOnly; SameSite=Strict; Path=/";
}

std::string AccessGate::cookieName() const { return "lorva_session_" + std::to_string(port_); }

}  // namespace lorva::server
