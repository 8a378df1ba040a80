// Turning the bytes of a statement file into text. Banks export UTF-8 (often with a byte-order mark)
// or Windows-1252; nothing else is recognised. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva {

// The bytes as UTF-8 text without a leading byte-order mark: taken as they are when they are valid
// UTF-8, else read as Windows-1252 (every byte maps to one character, so this never fails).
std::string decodeStatementBytes(std::string_view bytes);

// Windows-1252 as browsers decode it: 0x80–0x9F through the code page's table (the five holes map to
// the C1 controls of the same value), everything else to the same code point.
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace lorva
