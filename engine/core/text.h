// Text helpers over UTF-8 that behave as the web face's JavaScript does. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva {

// The form every keyword match runs on: lower case, canonical decomposition (NFD), combining marks
// U+0300–U+036F removed ("Pão de Açúcar" → "pao de acucar"). Other characters are kept as they are;
// bytes that are not UTF-8 become U+FFFD. Pure ASCII text takes a fast path.
std::string foldText(std::string_view text);

// JavaScript's String.prototype.trim: removes leading and trailing white space and line terminators,
// including U+00A0, U+FEFF and the Unicode space separators.
std::string trimText(std::string_view text);

}  // namespace lorva
