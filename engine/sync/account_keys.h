// The account's values computed on the device: normalised e-mail, the login and recovery verifiers
// the service sees instead of the password and the recovery code, the data key and its wrapping, the
// recovery code, and the device label. Pure apart from drawing random bytes; safe on any thread.
// loginVerifier and the wrapping derive keys (310,000 rounds): never on the store thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva::sync {

inline constexpr const char* kUnknownKeyFormat = "A chave guardada na conta está num formato desconhecido.";

// Trimmed and lower-cased.
std::string normaliseEmail(std::string_view email);
// 1 to 64 characters that are neither white space nor "@", "@", then a part without white space or "@"
// holding a dot followed by at least 2 such characters. Takes the normalised e-mail.
bool isValidEmail(std::string_view email);
// At least 12 characters (code points).
bool isValidAccountPassword(std::string_view password);

// PBKDF2-HMAC-SHA-256 of the password, 310,000 rounds, salted with a fixed label and the normalised
// e-mail; 64 lower-case hex characters.
std::string loginVerifier(std::string_view password, std::string_view email);
// SHA-256 of a fixed label, the normalised e-mail, ":" and the normalised code; 64 lower-case hex.
std::string recoveryVerifier(std::string_view email, std::string_view code);

// 32 random bytes as 64 lower-case hex characters.
std::string newDataKey();

// 24 characters of A–Z without I and O, then 2–9, each from the low 5 bits of a random byte; shown as
// six groups of four joined by "-".
std::string newRecoveryCode();
// Upper-cased, everything but A–Z and 0–9 removed.
std::string normaliseRecoveryCode(std::string_view code);
// 24 characters, all from the alphabet. Takes the normalised code.
bool isValidRecoveryCode(std::string_view code);
// "ABCD-EFGH-…" from a normalised code.
std::string groupedRecoveryCode(std::string_view code);

// The data key sealed as a JSON envelope with `secret`, as JSON text.
std::string wrapKey(std::string_view key, std::string_view secret);
// The data key from `wrapped`. Throws UserError kUnknownKeyFormat when it is not an envelope, and the
// envelope's wrong-password text when `secret` does not open it.
std::string unwrapKey(std::string_view wrapped, std::string_view secret);

// "Celular Android", "iPhone" (also iPad), "Computador Windows", "Mac", "Computador Linux" or "Aparelho".
std::string deviceLabel(std::string_view userAgent);

}  // namespace lorva::sync
