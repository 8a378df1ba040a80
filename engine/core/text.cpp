/*
 * Implements foldText and trimText over UTF-8. foldText lowercases ASCII text in place. Other text
 * goes through ICU: root-locale lower case, then NFD, then removal of the UTF-16 units in the
 * combining-mark block. trimText removes whole white-space characters from both ends. It uses
 * spaceLength, which recognises the byte sequences of the trimmed characters, and
 * spaceLengthBefore, which finds such a character ending at a given offset.
 */
#include "engine/core/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace lorva {
namespace {

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Decodes the UTF-8 sequence at text[i] when it is one of the white space characters JavaScript's
// trim removes; returns its length, or 0 when text[i] starts something else.
size_t spaceLength(std::string_view text, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = at(i);
  // Space, tab, line feed, vertical tab, form feed and carriage return.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < text.size() && at(i + 1) == 0xA0) return 2;  // U+00A0
  // Every remaining case is three bytes long, so a sequence with fewer than three bytes left
  // cannot match.
  if (i + 2 >= text.size()) return 0;
  unsigned char c1 = at(i + 1), c2 = at(i + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  // U+2000 to U+200A, U+2028, U+2029 and U+202F.
  if (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  if (c == 0xEF && c1 == 0xBB && c2 == 0xBF) return 3;  // U+FEFF
  return 0;
}

// Length of the white space character that ends text[0, end), or 0.
size_t spaceLengthBefore(std::string_view text, size_t end) {
  // Tries lengths 1 to 3 and accepts one only when a space sequence that starts at end − len runs
  // exactly to end. For text ending in C2 A0, length 1 sees the lone A0 byte and fails, and length
  // 2 sees C2 A0 and returns 2.
  for (size_t len = 1; len <= 3 && len <= end; ++len) {
    if (spaceLength(text, end - len) == len) return len;
  }
  return 0;
}

const icu::Normalizer2& nfd() {
  // If the initializer throws, the static stays uninitialised and the next call tries again.
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFD normaliser unavailable");
    return n;
  }();
  return *instance;
}

}  // namespace

std::string foldText(std::string_view text) {
  // ASCII skips the ICU round trip: lower case there only affects A–Z, and NFD changes nothing.
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString lower =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale gives the language-neutral case mapping, so no locale-specific rules apply.
  lower.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString decomposed = nfd().normalize(lower, status);
  // If normalisation fails, the lowercased text is used without decomposition, so its accents
  // stay.
  if (U_FAILURE(status)) decomposed = lower;
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length(); ++i) {
    char16_t unit = decomposed.charAt(i);
    // Filtering by UTF-16 unit is enough: U+0300–U+036F lie in the BMP and are never surrogate
    // halves.
    if (unit < 0x0300 || unit > 0x036F) kept.append(unit);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

std::string trimText(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t len = spaceLength(text, begin);
    if (len == 0) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t len = spaceLengthBefore(text, end);
    // Stops at begin, so text made only of spaces gives "" and the two ends never overlap.
    if (len == 0 || end - len < begin) break;
    end -= len;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace lorva
