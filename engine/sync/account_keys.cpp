/*
 * Derives the account's values on the device. The e-mail is trimmed and lower-cased before it
 * salts the PBKDF2 login verifier and enters the SHA-256 recovery verifier, so different case or
 * spacing gives the same verifiers. Random bytes become the hex data key and the recovery code,
 * and the key is sealed only as JSON envelope text.
 */
#include "engine/sync/account_keys.h"

#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/sync/envelope.h"

#include <openssl/evp.h>

#include <cctype>

namespace lorva::sync {
namespace {

// The domain-separation labels: fixed for every build that shares accounts.
constexpr std::string_view kLoginLabel = "lorva-auth:";   // 11 characters
constexpr std::string_view kRecoveryLabel = "lorva-rc:";  // 9 characters
static_assert(kLoginLabel.size() == 11 && kRecoveryLabel.size() == 9);

// There are thirty-two symbols, so the low 5 bits of a byte pick one evenly, since 256 is a
// multiple of 32.
constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static_assert(kAlphabet.size() == 32);

// The high nibble comes first: byte 0xA5 gives "a5", so n bytes give 2n lower-case characters.
std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

std::string normaliseEmail(std::string_view email) {
  while (!email.empty() && isSpace(email.front())) email.remove_prefix(1);
  while (!email.empty() && isSpace(email.back())) email.remove_suffix(1);
  std::string out(email);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isValidEmail(std::string_view e) {
  auto at = e.find('@');
  // The local part must be 1 to 64 bytes, and there may be only one "@" and no white space
  // anywhere.
  if (at == std::string_view::npos || at == 0 || at > 64) return false;
  for (std::size_t i = 0; i < e.size(); ++i)
    if (i != at && (e[i] == '@' || isSpace(e[i]))) return false;
  std::string_view domain = e.substr(at + 1);
  for (std::size_t dot = domain.find('.'); dot != std::string_view::npos; dot = domain.find('.', dot + 1))
    if (domain.size() - dot - 1 >= 2) return true;
  return false;
}

bool isValidAccountPassword(std::string_view password) {
  std::size_t codePoints = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "ç" counts once though
  // it takes two bytes.
  for (unsigned char c : password)
    if ((c & 0xC0) != 0x80) ++codePoints;
  return codePoints >= 12;
}

std::string loginVerifier(std::string_view password, std::string_view email) {
  // The label separates this derivation from the recovery one, and the normalised e-mail makes the
  // salt differ per account.
  std::string salt = std::string(kLoginLabel) + normaliseEmail(email);
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        kEnvelopeIterations, EVP_sha256(), sizeof out, out) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return hex(out, sizeof out);
}

std::string recoveryVerifier(std::string_view email, std::string_view code) {
  std::string text = std::string(kRecoveryLabel) + normaliseEmail(email) + ":" + normaliseRecoveryCode(code);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(text.data(), text.size(), out, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(out, n);
}

std::string newDataKey() {
  // The 64-character hex text itself, not the raw bytes, is the key that wrapKey seals.
  std::string bytes = randomBytes(32);
  return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string newRecoveryCode() {
  std::string bytes = randomBytes(24), code;
  // 24 bytes give 24 symbols, grouped as six blocks of four, which makes 29 characters with the
  // dashes.
  for (unsigned char b : bytes) code += kAlphabet[b & 31];
  return groupedRecoveryCode(code);
}

std::string normaliseRecoveryCode(std::string_view code) {
  std::string out;
  for (char c : code) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // I, O, 0 and 1 survive here, so isValidRecoveryCode still rejects a code typed with them.
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) out += u;
  }
  return out;
}

bool isValidRecoveryCode(std::string_view code) {
  if (code.size() != 24) return false;
  for (char c : code)
    if (kAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

std::string groupedRecoveryCode(std::string_view code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // A dash goes before every fourth character after the first, so "ABCDEFGH" becomes
    // "ABCD-EFGH".
    if (i > 0 && i % 4 == 0) out += '-';
    out += code[i];
  }
  return out;
}

std::string wrapKey(std::string_view key, std::string_view secret) { return json::stringify(encryptText(key, secret)); }

std::string unwrapKey(std::string_view wrapped, std::string_view secret) {
  auto parsed = json::tryParse(wrapped);
  // Text that is not JSON and JSON that is not an envelope give the same message; a wrong secret
  // fails inside decryptEnvelope.
  if (!parsed || !isEnvelope(*parsed)) throw UserError(kUnknownKeyFormat);
  return decryptEnvelope(*parsed, secret);
}

std::string deviceLabel(std::string_view ua) {
  // Order matters: Android user agents also name Linux, and iPhone ones name Mac OS, so those are
  // tested first.
  if (contains(ua, "Android")) return "Celular Android";
  if (contains(ua, "iPhone") || contains(ua, "iPad")) return "iPhone";
  if (contains(ua, "Windows")) return "Computador Windows";
  if (contains(ua, "Macintosh") || contains(ua, "Mac OS")) return "Mac";
  if (contains(ua, "Linux") || contains(ua, "X11")) return "Computador Linux";
  return "Aparelho";
}

}  // namespace lorva::sync
