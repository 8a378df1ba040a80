/*
 * Reads "#RRGGBB" colours, measures WCAG 2 contrast against white and, for a colour below the
 * minimum, searches for a darker readable shade by converting to HSL and back. colourCode
 * validates the text; rgbOf, contrastRatio and checkColour expect text it already accepted.
 */
#include "engine/core/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/text.h"

namespace lorva {
namespace {

using Rgb = std::array<int, 3>;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Rgb rgbOf(std::string_view hex) {
  Rgb out{};
  for (int i = 0; i < 3; ++i) out[i] = hexDigit(hex[1 + 2 * i]) * 16 + hexDigit(hex[2 + 2 * i]);
  return out;
}

std::string hexOf(const Rgb& rgb) {
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return out;
}

// Each sRGB channel is linearised using WCAG 2's threshold, then the channels are weighted; white
// gives 1 and black 0, so white on black is (1 + 0.05) / (0 + 0.05) = 21.
double luminance(const Rgb& rgb) {
  double c[3];
  for (int i = 0; i < 3; ++i) {
    double x = rgb[i] / 255.0;
    c[i] = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

double contrastOf(const Rgb& a, const Rgb& b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// hsl(h, s, l) with the CSS Color 4 formula, channels rounded: what a browser computes.
Rgb fromHsl(double h, double s, double l) {
  double sat = std::clamp(s, 0.0, 100.0) / 100, light = std::clamp(l, 0.0, 100.0) / 100;
  double hue = std::fmod(std::fmod(h, 360) + 360, 360) / 360;
  double a = sat * std::min(light, 1 - light);
  // n is 0, 8 and 4 for red, green and blue. For hsl(0, 100, 50), a = 0.5; red has k = 0, which
  // clamps to −1 and gives 1.0 → 255; green has k = 8, which clamps to 1 and gives 0. The result
  // is #FF0000.
  auto channel = [&](double n) {
    double k = std::fmod(n + hue * 12, 12);
    return light - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return Rgb{static_cast<int>(std::round(channel(0) * 255)), static_cast<int>(std::round(channel(8) * 255)),
             static_cast<int>(std::round(channel(4) * 255))};
}

std::array<double, 3> toHsl(const Rgb& rgb) {
  double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  double l = (max + min) / 2;
  // Greys have neither hue nor saturation; both are reported as 0.
  if (max == min) return {0, 0, l * 100};
  double d = max - min;
  double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h;
  if (max == r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return {h * 60, s * 100, l * 100};
}

constexpr Rgb kWhite{255, 255, 255};

}  // namespace

std::optional<std::string> colourCode(std::string_view text) {
  std::string t = trimText(text);
  if (t.size() != 7 || t[0] != '#') return std::nullopt;
  for (size_t i = 1; i < 7; ++i)
    if (hexDigit(t[i]) < 0) return std::nullopt;
  return hexOf(rgbOf(t));
}

double contrastRatio(std::string_view a, std::string_view b) { return contrastOf(rgbOf(a), rgbOf(b)); }

ColourCheck checkColour(std::string_view colour) {
  Rgb rgb = rgbOf(colour);
  ColourCheck c;
  c.colour = hexOf(rgb);
  c.ratio = contrastOf(rgb, kWhite);
  c.readable = c.ratio >= kMinContrast;
  c.suggestion = c.colour;
  if (c.readable) return c;
  // Darker in steps of half a lightness point until white reads on it with some margin (4.6).
  auto [h, s, l] = toHsl(rgb);
  c.suggestion = "#000000";
  // The steps start at the colour's own lightness and keep its hue and saturation, aiming at 4.6
  // for a margin over kMinContrast. If the steps pass 0 without a hit, the suggestion stays black.
  for (double light = l; light >= 0; light -= 0.5) {
    Rgb candidate = fromHsl(h, s, light);
    if (contrastOf(candidate, kWhite) >= 4.6) {
      c.suggestion = hexOf(candidate);
      break;
    }
  }
  return c;
}

std::string ratioText(double ratio) {
  // The small epsilon stops a product that floating-point error puts just below a whole tenth from
  // losing that tenth; 4.49 gives 44 tenths and "4,4 : 1".
  long tenths = static_cast<long>(std::floor(ratio * 10 + 1e-9));
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " : 1";
}

}  // namespace lorva
