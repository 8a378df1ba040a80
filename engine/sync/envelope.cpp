/*
 * Seals and opens data with an AES-256-GCM key derived by PBKDF2-SHA256, in two layouts. One is a
 * JSON object holding base64 salt, IV and ciphertext with tag; the other is a binary string of
 * magic, salt, IV and ciphertext with tag. Each public call derives a fresh Key on the stack,
 * which wipes itself when it leaves scope, and passes it to seal or open. open returns nothing
 * instead of throwing, so each caller chooses its own user-facing message. hashPin uses the same
 * derivation to produce a storable PIN verifier.
 */
#include "engine/sync/envelope.h"

#include "engine/core/errors.h"
#include "engine/sync/base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace lorva::sync {
namespace {

constexpr size_t kSaltSize = 16;
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;
constexpr std::string_view kMagic = "LVA1";

// A derived key, wiped when it goes out of scope.
struct Key {
  // Fixed at 32 bytes to match the AES-256 key size; derive asks PBKDF2 for exactly this many
  // bytes.
  std::array<unsigned char, 32> bytes{};
  Key() = default;
  // Copying is deleted so the key bytes live in one place, and that place is cleansed on
  // destruction.
  Key(const Key&) = delete;
  ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

const unsigned char* u8(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Derivation fails only on allocation failure; the caller maps that to its own message.
bool derive(Key& key, std::string_view password, std::string_view salt, int iterations) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), u8(salt), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(key.bytes.size()), key.bytes.data()) == 1;
}

// AES-256-GCM, no additional data; returns ciphertext followed by the 16-byte tag.
std::string seal(const Key& key, std::string_view iv, std::string_view plain) {
  Ctx ctx(EVP_CIPHER_CTX_new());
  // GCM adds no padding, so the ciphertext is exactly as long as the plaintext and the 16-byte tag
  // fits right after it, at offset len + fin.
  std::string out(plain.size() + kTagSize, '\0');
  int len = 0, fin = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // The IV length is set before the key and IV are installed. The chain of && stops at the first
  // step that fails, and any failure becomes one runtime_error.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), u8(iv)) == 1 &&
            EVP_EncryptUpdate(ctx.get(), o, &len, u8(plain), static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), o + len, &fin) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, o + len + fin) == 1;
  if (!ok) throw std::runtime_error("Não foi possível criptografar.");
  return out;
}

// Nothing when the tag does not verify (wrong key, altered data) or the input is malformed.
std::optional<std::string> open(const Key& key, std::string_view iv, std::string_view data) {
  // The last 16 bytes are the tag and everything before them is ciphertext; shorter data cannot
  // hold a tag.
  if (iv.empty() || data.size() < kTagSize) return std::nullopt;
  std::string_view cipher = data.substr(0, data.size() - kTagSize);
  std::string tag(data.substr(data.size() - kTagSize));
  Ctx ctx(EVP_CIPHER_CTX_new());
  std::string out(cipher.size(), '\0');
  int len = 0, fin = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), u8(iv)) == 1 &&
            EVP_DecryptUpdate(ctx.get(), o, &len, u8(cipher), static_cast<int>(cipher.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), o + len, &fin) == 1;
  if (!ok) return std::nullopt;
  // Trimmed to the byte count the cipher reported.
  out.resize(static_cast<size_t>(len + fin));
  return out;
}

// The envelope's iteration count when it is an integer within bounds.
std::optional<int> boundedIterations(const json::value& envelope) {
  const json::value* it = json::field(envelope, "iterations");
  if (!it || !json::isNumber(*it)) return std::nullopt;
  double n = json::toNumber(*it);
  // Accepts only whole numbers from kMinIterations to kMaxIterations. For example, 310000.5 fails
  // the floor test and 1e7 fails the upper bound, so an envelope can never ask for an unbounded
  // derivation.
  if (!std::isfinite(n) || std::floor(n) != n || n < kMinIterations || n > kMaxIterations) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<std::string> decodedMember(const json::value& envelope, std::string_view name) {
  const json::value* v = json::field(envelope, name);
  if (!v || !v->is_string()) return std::nullopt;
  // Decoded strictly, so whitespace inside the member makes it fail.
  return base64Decode(std::string_view(v->get_string()));
}

}  // namespace

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  // A zero-length request returns an empty string without calling the generator.
  if (n && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("Gerador de números aleatórios indisponível.");
  return out;
}

json::object encryptTextWith(std::string_view text, std::string_view password, std::string_view salt,
                             std::string_view iv, int iterations) {
  Key key;
  if (!derive(key, password, salt, iterations)) throw std::runtime_error("Não foi possível criptografar.");
  std::string data = seal(key, iv, text);
  return json::object{{"format", "lorva-encrypted"}, {"v", 1},
                      {"kdf", "PBKDF2-SHA256"},      {"iterations", iterations},
                      {"salt", base64Encode(salt)},  {"iv", base64Encode(iv)},
                      {"data", base64Encode(data)}};
}

json::object encryptText(std::string_view text, std::string_view password) {
  return encryptTextWith(text, password, randomBytes(kSaltSize), randomBytes(kIvSize));
}

std::string decryptEnvelope(const json::value& envelope, std::string_view password) {
  // The iteration count is checked first, so a bad count is reported as bad parameters before any
  // costly derivation. Every later failure, from a missing member to a failed tag check, gets the
  // same wrong-password text.
  auto iterations = boundedIterations(envelope);
  if (!iterations) throw UserError(kBadParameters);
  auto salt = decodedMember(envelope, "salt");
  auto iv = decodedMember(envelope, "iv");
  auto data = decodedMember(envelope, "data");
  if (!salt || !iv || !data || iv->empty() || data->size() < kTagSize) throw UserError(kWrongPassword);
  Key key;
  if (!derive(key, password, *salt, *iterations)) throw UserError(kWrongPassword);
  auto plain = open(key, *iv, *data);
  if (!plain) throw UserError(kWrongPassword);
  return std::move(*plain);
}

bool isEnvelope(const json::value& value) {
  if (!json::isPlainObject(value)) return false;
  std::string_view format = json::getText(value, "format");
  // Only the format member is checked, and either format string is accepted.
  return format == "lorva-encrypted" || format == "zazazidivu-encrypted";
}

std::string encryptBytes(std::string_view bytes, std::string_view password) {
  std::string salt = randomBytes(kSaltSize), iv = randomBytes(kIvSize);
  Key key;
  if (!derive(key, password, salt, kEnvelopeIterations)) throw std::runtime_error("Não foi possível criptografar.");
  std::string out;
  // The layout is 4 magic bytes, 16 salt bytes, 12 IV bytes, then the ciphertext and a 16-byte
  // tag. So 100 input bytes give 148.
  out.reserve(4 + kSaltSize + kIvSize + bytes.size() + kTagSize);
  out += kMagic;
  out += salt;
  out += iv;
  out += seal(key, iv, bytes);
  return out;
}

std::string decryptBytes(std::string_view bytes, std::string_view password) {
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) throw UserError(kBadAttachment);
  // 48 bytes is the smallest sealed file, one with empty plaintext. Anything shorter that still
  // starts with the magic is reported as a wrong password or damaged file.
  if (bytes.size() < 4 + kSaltSize + kIvSize + kTagSize) throw UserError(kWrongAttachmentPassword);
  Key key;
  if (!derive(key, password, bytes.substr(4, kSaltSize), kEnvelopeIterations))
    throw UserError(kWrongAttachmentPassword);
  // The offsets follow the layout: salt at 4, IV at 20, and ciphertext with tag from 32 to the
  // end.
  auto plain = open(key, bytes.substr(4 + kSaltSize, kIvSize), bytes.substr(4 + kSaltSize + kIvSize));
  if (!plain) throw UserError(kWrongAttachmentPassword);
  return std::move(*plain);
}

PinHash hashPin(std::string_view pin, const std::optional<std::string>& saltBase64) {
  std::string salt;
  // Given a salt, the same PIN reproduces the stored hash so the two can be compared. Without one,
  // a fresh salt is drawn and returned alongside the hash.
  if (saltBase64) {
    auto decoded = base64Decode(*saltBase64);
    if (!decoded) throw UserError("Texto em base64 inválido.");
    salt = std::move(*decoded);
  } else {
    salt = randomBytes(kSaltSize);
  }
  Key key;
  if (!derive(key, pin, salt, kPinIterations)) throw std::runtime_error("Não foi possível derivar a chave.");
  return {base64Encode(std::string_view(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size())),
          base64Encode(salt)};
}

}  // namespace lorva::sync
