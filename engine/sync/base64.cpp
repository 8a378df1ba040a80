/*
 * Encodes bytes to standard base64 with "=" padding and decodes it back. A base64url variant is
 * built from the encoder, and text wrappers turn a failed decode into a UserError. Decoding uses a
 * compile-time table that maps each of the 256 byte values to its 6-bit value or -1, so any byte
 * outside the alphabet is rejected in one lookup.
 */
#include "engine/sync/base64.h"

#include "engine/core/errors.h"

#include <array>

namespace lorva::sync {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every entry starts at -1 and only the 64 alphabet characters get 0..63. So "=" and whitespace
// also look up as -1 and must be handled before the lookup.
constexpr std::array<int, 256> decodeTable() {
  std::array<int, 256> t{};
  for (int& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr auto kDecode = decodeTable();

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two leftover bytes become a padded final quad. For "M" (77) the index bits give 19 and
  // 16, so the output is "TQ==". Two leftover bytes give three characters and one "=".
  size_t rest = bytes.size() - i;
  if (rest) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text, bool ignoreWhitespace) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (ignoreWhitespace && isSpace(c)) continue;
    clean += c;
  }
  // The length is checked after whitespace is dropped, so a wrapped line break never counts
  // against it. An empty input passes and yields an empty string.
  if (clean.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  if (!clean.empty() && clean.back() == '=') pad = clean.size() >= 2 && clean[clean.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(clean.size() / 4 * 3);
  for (size_t i = 0; i < clean.size(); i += 4) {
    bool last = i + 4 == clean.size();
    int v[4];
    for (int k = 0; k < 4; ++k) {
      char c = clean[i + k];
      // "=" is accepted only in the last quad and only in its final pad positions. "TQ==" has pad
      // 2, so positions 2 and 3 read as zero and one byte comes out. An "=" anywhere else looks up
      // -1 and fails.
      if (c == '=' && last && k >= 4 - static_cast<int>(pad)) {
        v[k] = 0;
        continue;
      }
      v[k] = kDecode[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xff);
    if (!(last && pad == 2)) out += static_cast<char>((n >> 8) & 0xff);
    if (!(last && pad >= 1)) out += static_cast<char>(n & 0xff);
  }
  return out;
}

std::string base64UrlEncode(std::string_view bytes) {
  std::string s = base64Encode(bytes);
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return s;
}

std::string textToBase64(std::string_view text) { return base64Encode(text); }

std::string base64ToText(std::string_view b64) {
  auto bytes = base64Decode(b64, true);
  if (!bytes) throw UserError("Texto em base64 inválido.");
  return *bytes;
}

}  // namespace lorva::sync
