/*
 * Turns a statement file's bytes into UTF-8 text. A leading byte-order mark is dropped. Bytes that
 * already form valid UTF-8 are kept as they are. Any other input is read byte by byte as
 * Windows-1252.
 */
#include "engine/import/text_decoding.h"

#include <cstdint>

#include "engine/core/utf8.h"

namespace lorva {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// 0x80–0x9F of Windows-1252.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every code point here comes from one byte or from the 16-bit table, so it stays below 0x10000
// and three bytes are enough.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// Each byte gives one code point. Bytes 0x80–0x9F go through kHigh; all others map to themselves,
// so byte 0xE9 becomes U+00E9, written as two bytes. The reserve leaves room for that growth.
std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return out;
}

// The mark is removed before the check, so a marked file can still fall back to Windows-1252.
std::string decodeStatementBytes(std::string_view bytes) {
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  // A literal U+FFFD in valid UTF-8 stays: only bytes that are not UTF-8 send the file to Windows-1252.
  return isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
}

}  // namespace lorva
