// Base64 (standard alphabet with "=" padding) and base64url for bytes and UTF-8 text. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorva::sync {

std::string base64Encode(std::string_view bytes);
// Nothing when the text is not valid base64 (bad character, bad length or padding). With
// `ignoreWhitespace`, spaces, tabs and line breaks are removed first (GitHub wraps its base64 lines).
std::optional<std::string> base64Decode(std::string_view text, bool ignoreWhitespace = false);
// base64url without padding (RFC 4648 §5), as the device token is written.
std::string base64UrlEncode(std::string_view bytes);

// UTF-8 text ↔ base64; the decoder throws UserError "Texto em base64 inválido." on bad input.
std::string textToBase64(std::string_view text);
std::string base64ToText(std::string_view b64);

}  // namespace lorva::sync
