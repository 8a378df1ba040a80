/*
 * Formats and parses amounts in Brazilian style. formatMoney, formatMoneyCompact and formatPercent
 * round through the decimal helpers and write pt-BR text, taking the minus sign from signbit of
 * the input. parseMoney reads loosely typed amounts back to doubles, with the last separator
 * deciding the decimal mark. Non-finite inputs format as zero, and failed parses give 0. mathRound
 * rounds halves toward positive infinity, and newId turns OpenSSL random bytes into version-4 UUID
 * text.
 */
#include "engine/core/money.h"

#include <openssl/rand.h>

#include <cfloat>
#include <charconv>
#include <cmath>

#include "engine/core/decimal.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

constexpr std::string_view kCurrency = "R$\u00a0";
constexpr std::string_view kNoBreakSpace = "\u00a0";

std::string withSign(bool negative, std::string body) { return negative ? "-" + body : body; }

// Words of the compact notation by the magnitude of the value shown, and the power of ten each
// divides by. Past the trillions the count just grows ("R$ 1000,0 tri").
int compactShift(int magnitude) {
  // Example: magnitude 4 gives -3 and the word "mil". Magnitudes of 14 and above are capped at
  // -12, so larger values just show more digits before "tri".
  if (magnitude < 3) return 0;
  if (magnitude > 14) magnitude = 14;
  return -(magnitude / 3) * 3;
}

std::string_view compactWord(int magnitude) {
  if (magnitude < 3) return "";
  if (magnitude < 6) return "mil";
  if (magnitude < 9) return "mi";
  if (magnitude < 12) return "bi";
  return "tri";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` cannot loop
  // forever.
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) {
    s.replace(i, from.size(), to);
  }
  return s;
}

// "1.234" or "12.345": a dot that can only be a thousands separator.
bool looksLikeThousands(std::string_view s) {
  size_t dot = s.find('.');
  // The dot must have one to three digits before it and exactly three after. "1.234" qualifies,
  // while "0.123" (leading zero) and "1.23" do not.
  if (dot == std::string_view::npos || dot < 1 || dot > 3 || s.size() != dot + 4) return false;
  if (s[0] < '1' || s[0] > '9') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != dot && !isDigit(s[i])) return false;
  }
  return true;
}

std::string withoutChar(std::string_view s, char c) {
  std::string out;
  for (char ch : s) {
    if (ch != c) out += ch;
  }
  return out;
}

// Reads digits with at most one "." as a decimal number; nothing else is accepted.
double readDecimal(std::string_view s) {
  // Two or more dots give NaN.
  if (s.find('.') != s.rfind('.')) return NAN;
  std::string text(s);
  // ".5" becomes "0.5" and "5." becomes "5", since from_chars needs a digit before and after the
  // point.
  if (!text.empty() && text.front() == '.') text.insert(0, "0");
  if (!text.empty() && text.back() == '.') text.pop_back();
  double value = NAN;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow gives infinity, which parseMoney then turns into 0.
  if (res.ec == std::errc::result_out_of_range) return INFINITY;
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return NAN;
  return value;
}

}  // namespace

double mathRound(double x) {
  if (!std::isfinite(x) || x == 0) return x;
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1;
  // Example: -0.3 floors to -1, which is not a half away, so it stays at -1? No: x - r is 0.7, so
  // r becomes 0 and the result is -0, matching JavaScript's Math.round.
  if (r == 0 && x < 0) return -0.0;
  return r;
}

// x is nudged up by DBL_EPSILON before scaling, so a value stored just below a half cent can round
// up.
double roundCents(double x) { return mathRound((x + DBL_EPSILON) * 100) / 100; }

std::string formatMoney(double x) {
  if (!std::isfinite(x)) x = 0;
  decimal::Decimal r = decimal::rounded(decimal::fromDouble(x), 2);
  return withSign(std::signbit(x), std::string(kCurrency) + decimal::writePtBr(r, 2, 1));
}

std::string formatMoneyCompact(double x) {
  if (!std::isfinite(x)) x = 0;
  decimal::Decimal d = decimal::fromDouble(x);
  int shift = compactShift(decimal::magnitude(d));
  decimal::Decimal r = decimal::rounded(d, 1, shift);
  int before = decimal::magnitude(d) + shift;
  // A carry can add a digit, as in 999,95 mil rounding up to 1000,0 mil.
  if (!decimal::isZero(r) && decimal::magnitude(r) != before) {
    // Rounding carried into the next power of ten (999,95 mil): that may call for the next word.
    int next = compactShift(decimal::magnitude(d) + 1);
    if (next != shift) {
      r = decimal::rounded(r, 1, next - shift);
      shift = next;
    }
  }
  // A zero result shows no word at all.
  int shown = decimal::isZero(r) ? 0 : decimal::magnitude(r) - shift;
  std::string body = std::string(kCurrency) + decimal::writePtBr(r, 1, 2);
  std::string_view word = compactWord(shown);
  if (!word.empty()) {
    body += kNoBreakSpace;
    body += word;
  }
  return withSign(std::signbit(x), body);
}

std::string formatPercent(double x, int digits) {
  if (!std::isfinite(x)) x = 0;
  if (digits < 0) digits = 0;
  // digits is clamped to the range 0..20.
  if (digits > 20) digits = 20;
  decimal::Decimal r = decimal::rounded(decimal::fromDouble(x), digits);
  return withSign(std::signbit(x), decimal::writePtBr(r, 0, 1)) + "%";
}

double parseMoney(std::string_view text) {
  std::string s = trimText(text);
  // The minus sign U+2212 and the en dash both count as "-".
  s = replaceAll(replaceAll(s, "\u2212", "-"), "\u2013", "-");

  std::string work;
  // Only digits, commas and dots survive, so currency signs, spaces and letters are dropped.
  for (char c : s) {
    if (isDigit(c) || c == ',' || c == '.') work += c;
  }
  size_t firstDigit = work.find_first_of("0123456789");
  if (firstDigit == std::string::npos) return 0;

  size_t firstDigitInText = s.find_first_of("0123456789");
  // The amount is negative when it is parenthesised, ends in "-", or has a "-" before its first
  // digit, as in "-R$ 5" or "R$ -5". Without any "-", find returns npos, which is never below the
  // first digit's index.
  bool negative =
      (s.size() >= 2 && s.front() == '(' && s.back() == ')') || s.back() == '-' || s.find('-') < firstDigitInText;

  size_t lastComma = work.rfind(',');
  size_t lastDot = work.rfind('.');
  bool hasComma = lastComma != std::string::npos;
  bool hasDot = lastDot != std::string::npos;
  std::string number;
  if (hasComma && hasDot) {
    // With both separators present, the last one is the decimal mark: "1.234,56" and "1,234.56"
    // both become "1234.56".
    number = lastComma > lastDot ? replaceAll(withoutChar(work, '.'), ",", ".") : withoutChar(work, ',');
  } else if (hasComma) {
    // Several commas are thousands separators ("1,234,567" becomes "1234567"); a single comma is
    // the decimal mark ("12,5" becomes "12.5").
    number = work.find(',') != lastComma ? withoutChar(work, ',') : replaceAll(work, ",", ".");
  } else if (hasDot) {
    // Several dots, or one dot that fits the thousands shape, are removed: "1.234" becomes 1234,
    // while "12.5" stays as it is.
    number = work.find('.') != lastDot || looksLikeThousands(work) ? withoutChar(work, '.') : work;
  } else {
    number = work;
  }

  double value = readDecimal(number);
  // NaN, overflow and zero all return plain 0, so the result is never -0.
  if (!std::isfinite(value) || value == 0) return 0;
  return negative ? -value : value;
}

std::string newId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    throw UserError("Não foi possível gerar um identificador aleatório. Tente de novo.");
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 layout of 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += hex[bytes[i] >> 4];
    id += hex[bytes[i] & 15];
  }
  return id;
}

}  // namespace lorva
