/*
 * Turns a double into an exact decimal digit string with a power-of-ten exponent, rounds that
 * value to a fixed count of fraction digits on the decimal text rather than on the binary value,
 * and writes it with pt-BR separators. Callers chain fromDouble, then rounded, then writePtBr.
 * magnitude and isZero only read a Decimal.
 */
#include "engine/core/decimal.h"

#include <charconv>
#include <cmath>

namespace lorva::decimal {
namespace {

// Adds one unit in the last place of a digit string.
void increment(std::string& digits) {
  // Walks from the last digit, turning each 9 into 0 and carrying left; the first non-9 takes the
  // carry and ends the walk, so "199" becomes "200".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  // Reached only when every digit was 9, or the string was empty: the carry becomes a new leading
  // digit, so "99" becomes "100".
  digits.insert(digits.begin(), '1');
}

void dropLeadingZeros(std::string& digits) {
  size_t first = digits.find_first_not_of('0');
  // An all-zero string becomes empty, which is how Decimal writes zero.
  digits.erase(0, first == std::string::npos ? digits.size() : first);
}

}  // namespace

Decimal fromDouble(double x) {
  Decimal d;
  x = std::fabs(x);
  // Zero of either sign returns the empty digits.
  if (x == 0) return d;
  char buf[64];
  // Scientific format with no precision gives the shortest text that reads back as the same
  // double: 12500 is "1.25e+04", giving digits "125" and exponent 4 − 2 = 2.
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = sci.find('e');
  for (char c : sci.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  int exp10 = 0;  // from_chars reads a leading '-' but not a '+'
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  // Scientific text is d.ddd × 10^exp10; as an integer the digits sit (count − 1) places lower.
  d.exponent = exp10 - static_cast<int>(d.digits.size() - 1);
  return d;
}

bool isZero(const Decimal& d) { return d.digits.empty(); }

int magnitude(const Decimal& d) {
  if (isZero(d)) return 0;
  // For 125 × 10^2 this is 3 − 1 + 2 = 4.
  return static_cast<int>(d.digits.size()) - 1 + d.exponent;
}

Decimal rounded(const Decimal& d, int fraction, int shift) {
  Decimal out;
  out.exponent = -fraction;
  if (isZero(d)) return out;
  int exponent = d.exponent + shift;
  int n = static_cast<int>(d.digits.size());
  int drop = -(exponent + fraction);  // digits that fall below the last kept place
  // No digit is lost. Zeros are appended until the exponent reaches −fraction, so 125 × 10^2 to
  // two places becomes 1250000 × 10^−2.
  if (drop <= 0) {
    out.digits = d.digits;
    out.digits.append(static_cast<size_t>(-drop), '0');
    return out;
  }
  // Every digit lies below half of the last kept place, so the result is zero. When drop equals n,
  // the first digit alone decides, so 0.5 to no places gives 1.
  if (drop > n) return out;
  out.digits = d.digits.substr(0, static_cast<size_t>(n - drop));
  // Only the first dropped digit decides: 1005 × 10^−3 to two places keeps "100", sees 5 and gives
  // "101", that is 1.01.
  if (d.digits[static_cast<size_t>(n - drop)] >= '5') increment(out.digits);
  dropLeadingZeros(out.digits);
  return out;
}

std::string writePtBr(const Decimal& r, int minFraction, int minGrouping) {
  size_t fraction = r.exponent < 0 ? static_cast<size_t>(-r.exponent) : 0;
  std::string digits = r.digits;
  if (r.exponent > 0) digits.append(static_cast<size_t>(r.exponent), '0');
  // Left zeros give the integer part at least one digit: 5 × 10^−2 becomes "005", with whole "0"
  // and fraction "05".
  if (digits.size() < fraction + 1) digits.insert(0, fraction + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - fraction);
  std::string frac = digits.substr(digits.size() - fraction);
  while (frac.size() > static_cast<size_t>(minFraction) && frac.back() == '0') frac.pop_back();

  std::string out;
  // With minGrouping 1, four integer digits are already grouped ("1.234"); with 2, grouping starts
  // at five digits.
  bool grouped = whole.size() >= static_cast<size_t>(3 + minGrouping);
  for (size_t i = 0; i < whole.size(); ++i) {
    if (grouped && i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  if (!frac.empty()) {
    out += ',';
    out += frac;
  }
  return out;
}

}  // namespace lorva::decimal
