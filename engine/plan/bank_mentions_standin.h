// Which bank brands a text names, for attributing card payments. A stand-in until the bank catalogue
// (names and aliases of every bank) is part of the engine: it knows the brand keys and the aliases
// below, matched as whole words of the folded text. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lorva {

// The brand keys the text names, in table order; never "generic".
std::vector<std::string> brandsNamedIn(std::string_view text);

}  // namespace lorva
