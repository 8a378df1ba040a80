// The encrypted envelope: PBKDF2-HMAC-SHA-256 key derivation and AES-256-GCM, in the JSON form that
// seals documents and the binary "LVA1" form that seals attachment files; and the PIN verifier.
// Every function is pure apart from drawing random salts and IVs, and safe on any thread. Each one
// derives a key (310,000 rounds, about a tenth of a second or more): never call them on the store thread.
// Failures throw UserError with the final Portuguese text; OpenSSL's own texts never surface.
#pragma once

#include "engine/core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace lorva::sync {

inline constexpr int kEnvelopeIterations = 310000;
inline constexpr int kPinIterations = 150000;
inline constexpr int kMinIterations = 10000;
inline constexpr int kMaxIterations = 5000000;

inline constexpr const char* kBadParameters = "Arquivo criptografado com parâmetros inválidos.";
inline constexpr const char* kWrongPassword = "Senha incorreta ou arquivo corrompido.";
inline constexpr const char* kBadAttachment = "Arquivo de anexo inválido.";
inline constexpr const char* kWrongAttachmentPassword = "Senha incorreta ou anexo corrompido.";

// Seals UTF-8 text with a fresh 16-byte salt and 12-byte IV: {format, v, kdf, iterations, salt, iv, data}.
json::object encryptText(std::string_view text, std::string_view password);
// The same with the given salt, IV (raw bytes) and count; for known-answer checks.
json::object encryptTextWith(std::string_view text, std::string_view password, std::string_view salt,
                             std::string_view iv, int iterations = kEnvelopeIterations);
// Opens a JSON envelope. Throws kBadParameters when `iterations` is not an integer in 10000..5000000
// (checked before any derivation), kWrongPassword for a wrong password, altered data or any malformed
// member (not a text, bad base64, empty IV, data shorter than the tag).
std::string decryptEnvelope(const json::value& envelope, std::string_view password);
// A non-null object whose format is "lorva-encrypted" or the earlier "zazazidivu-encrypted".
bool isEnvelope(const json::value& value);

// "LVA1" + salt(16) + IV(12) + ciphertext and tag; always 310,000 rounds.
std::string encryptBytes(std::string_view bytes, std::string_view password);
// Throws kBadAttachment when the first four bytes are not "LVA1"; kWrongAttachmentPassword when it
// does not open (wrong password, altered or truncated file).
std::string decryptBytes(std::string_view bytes, std::string_view password);

struct PinHash {
  std::string hash;  // base64 of the 32 derived bytes
  std::string salt;  // base64 of the salt
};
// PBKDF2 over the PIN with 150,000 rounds; a fresh 16-byte salt, or the given base64 salt when verifying
// (throws UserError "Texto em base64 inválido." when it does not decode).
PinHash hashPin(std::string_view pin, const std::optional<std::string>& saltBase64 = std::nullopt);

// `n` bytes from the system's strong random source; throws std::runtime_error when it fails.
std::string randomBytes(size_t n);

}  // namespace lorva::sync
