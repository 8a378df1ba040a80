// A person's own colour for the top, the buttons and the charts: its WCAG 2 contrast against white text
// and, when it is too light, the darker shade the face's theme uses in its place (the same search, so
// both sides suggest the same colour). Any thread (pure).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorva {

// Exactly "#" and six hexadecimal digits (after trimming), upper-cased; nothing otherwise.
std::optional<std::string> colourCode(std::string_view text);
// WCAG 2 contrast ratio of two "#RRGGBB" colours, 1 to 21.
double contrastRatio(std::string_view a, std::string_view b);
// The minimum contrast of white text on the colour.
inline constexpr double kMinContrast = 4.5;

struct ColourCheck {
  std::string colour;      // upper-cased
  double ratio = 1;        // white text on it
  bool readable = false;   // ratio >= kMinContrast
  std::string suggestion;  // the readable shade (the colour itself when readable)
};
// The check of a colour already validated by colourCode.
ColourCheck checkColour(std::string_view colour);

// "3,2 : 1": one decimal, cut down (never rounded up to look like the minimum when it is below it).
std::string ratioText(double ratio);

}  // namespace lorva
