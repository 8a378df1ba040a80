// Decimal text of doubles as the pt-BR number formatter of the browsers writes it. A double is first
// read as its shortest round-trip decimal (1.005 is "1.005", not 1.00499…), then rounded half away
// from zero, so displayed figures agree with the web face to the last digit. Pure functions.
#pragma once

#include <string>

namespace lorva::decimal {

// A non-negative decimal number: the integer `digits` times 10^`exponent`. Zero has empty digits.
struct Decimal {
  std::string digits;  // no leading zeros
  int exponent = 0;
};

// |x| as its shortest round-trip decimal. x must be finite.
Decimal fromDouble(double x);
// floor(log10(d)); 0 for zero.
int magnitude(const Decimal& d);
bool isZero(const Decimal& d);
// d × 10^shift, rounded half away from zero to `fraction` fraction digits (exponent becomes -fraction).
Decimal rounded(const Decimal& d, int fraction, int shift = 0);
// pt-BR text of a value already rounded to r.exponent ≤ 0: "." groups thousands, "," before the
// fraction; fraction digits beyond `minFraction` are dropped while they are zeros. The thousands
// separators appear only when the integer part has at least 3 + `minGrouping` digits.
std::string writePtBr(const Decimal& r, int minFraction, int minGrouping);

}  // namespace lorva::decimal
