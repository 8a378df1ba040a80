/*
 * Wraps libsodium for the account service: Argon2id hashing and verification, random bytes, hex,
 * salted SHA-256 digests, length-only-timed comparison, session tokens and e-mail codes. Functions
 * that call libsodium first call ready(), which initialises it once through a function-local
 * static. slowHash and slowVerify hold a Turn while libsodium works, so a process-wide gate lets
 * at most kConcurrentHashes run together.
 */
#include "account_server/credentials.h"

#include <sodium.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace lorva::account {
namespace {

// The client already sends a 310,000-round PBKDF2 output, so an attacker holding the database pays
// both; these are OWASP's minimum Argon2id parameters (t = 2, m = 19 MiB).
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024 * 1024;
constexpr int kConcurrentHashes = 2;

struct Sodium {
  Sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium não iniciou");
  }
};
// The static is built once, thread-safely; if sodium_init fails the constructor throws, and the
// next call tries again.
void ready() { static Sodium sodium; }

// Bounds how many slow hashes run together.
class HashGate {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    // A third caller blocks here until one of the two running hashes leaves.
    free_.wait(lock, [&] { return running_ < kConcurrentHashes; });
    ++running_;
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    // One slot was freed, so one waiter is woken.
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  int running_ = 0;
};
HashGate& gate() {
  static HashGate g;
  return g;
}
// The destructor leaves the gate even when hashing throws.
struct Turn {
  Turn() { gate().enter(); }
  ~Turn() { gate().leave(); }
};

const std::string& nobodyHash() {
  // Built once from 32 random bytes; slowVerifyNobody ignores the verification's result.
  static const std::string hash = slowHash(randomBytes(32));
  return hash;
}

}  // namespace

std::string slowHash(std::string_view secret) {
  ready();
  char out[crypto_pwhash_STRBYTES];
  Turn turn;
  if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("sem memória para o hash");
  return out;
}

bool slowVerify(std::string_view encoded, std::string_view secret) {
  ready();
  // Rejected before copying: libsodium needs a zero-terminated text shorter than
  // crypto_pwhash_STRBYTES.
  if (encoded.empty() || encoded.size() >= crypto_pwhash_STRBYTES) return false;
  std::string text(encoded);  // needs the terminating zero
  Turn turn;
  return crypto_pwhash_str_verify(text.c_str(), secret.data(), secret.size()) == 0;
}

bool slowVerifyNobody(std::string_view secret) {
  slowVerify(nobodyHash(), secret);
  return false;
}

std::string randomBytes(std::size_t n) {
  ready();
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string saltedDigest(std::string_view salt, std::string_view text) {
  ready();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  ready();
  // Two empty texts are equal without calling sodium_memcmp.
  return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string newSessionToken() {
  ready();
  std::string bytes = randomBytes(32);
  // 32 bytes give 43 base64url characters plus the terminator, which fits in 64.
  char out[64];
  sodium_bin2base64(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

std::string newEmailCode() {
  ready();
  char out[8];
  // randombytes_uniform gives 0 to 999999 without bias, and %06u pads, so 4217 becomes "004217";
  // six digits and the terminator fit in 8.
  std::snprintf(out, sizeof out, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  return out;
}

}  // namespace lorva::account
