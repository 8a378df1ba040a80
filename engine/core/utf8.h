// Strict UTF-8 validation for text arriving from outside (command-line arguments, request bodies,
// files). Stored data are not checked here: refusing them on load would lock people out of their own
// data; every door checks instead. Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace lorva {

// The offset of the first byte that does not start a well-formed UTF-8 sequence (RFC 3629: no
// overlong forms, no UTF-16 surrogates, nothing above U+10FFFF, no truncated sequence); nothing when
// the whole text is valid.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

inline bool isValidUtf8(std::string_view text) { return !firstInvalidUtf8(text); }

}  // namespace lorva
