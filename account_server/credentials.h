// What the account service keeps instead of what lets a person in: slow salted hashes of login
// verifiers, salted digests of recovery verifiers and e-mail codes, and digests of session tokens.
// Safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lorva::account {

// Argon2id (libsodium's encoded form: algorithm, parameters and a fresh 16-byte salt in one text) of
// `secret`. At most two hashes run at once: each takes about 19 MiB and a few tens of milliseconds, and
// a crowd of logins must not exhaust the machine. Throws std::runtime_error when memory runs out.
std::string slowHash(std::string_view secret);
// Whether `secret` matches `encoded` (constant time inside libsodium). A malformed `encoded` is a
// mismatch. Takes as long as slowHash.
bool slowVerify(std::string_view encoded, std::string_view secret);
// Spends the time of one slowVerify and answers false: an unknown e-mail costs what a wrong password costs.
bool slowVerifyNobody(std::string_view secret);

// `n` random bytes (libsodium's CSPRNG).
std::string randomBytes(std::size_t n);
// Lower-case hexadecimal of `bytes`.
std::string hex(std::string_view bytes);
// SHA-256 of `salt` followed by `text`, as 64 lower-case hex characters.
std::string saltedDigest(std::string_view salt, std::string_view text);
// Equality of two texts in time that depends on their length only.
bool sameText(std::string_view a, std::string_view b);

// A session token: 32 random bytes in base64url without padding (43 characters).
std::string newSessionToken();
// A six-digit e-mail code, uniformly drawn.
std::string newEmailCode();

}  // namespace lorva::account
