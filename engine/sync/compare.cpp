/*
 * Computes a content fingerprint of a document and compares documents through their updatedAt
 * stamps and the sync base kept under settings.github. compareSync picks a direction from stamp
 * equality alone. changedSinceSync uses the fingerprint to catch edits that left the stamp
 * untouched.
 */
#include "engine/sync/compare.h"

#include <openssl/evp.h>

namespace lorva::sync {
namespace {

const json::object& githubOf(const json::value& document) {
  return json::getObject(json::getObject(document, "settings"), "github");
}

}  // namespace

std::string syncBaseOf(const json::value& document) { return json::getString(githubOf(document), "syncBase"); }
std::string syncHashOf(const json::value& document) { return json::getString(githubOf(document), "syncHash"); }

std::string fingerprint(const json::value& document) {
  // Works on a copy, so the caller's document is unchanged; a non-object hashes as an empty
  // object. Stripping settings, updatedAt and the per-institution sync times means sync
  // bookkeeping alone never changes the hash.
  json::object copy = json::isPlainObject(document) ? document.get_object() : json::object{};
  json::removeMember(copy, "settings");
  json::removeMember(copy, "updatedAt");
  if (auto* institutions = copy.if_contains("institutions"); institutions && institutions->is_array()) {
    for (auto& inst : institutions->get_array()) {
      if (!inst.is_object()) continue;
      json::removeMember(inst.get_object(), "syncedAt");
      json::removeMember(inst.get_object(), "billsSyncedAt");
    }
  }
  std::string text = json::stringify(copy);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Each digest byte becomes two hex digits, so SHA-256's 32 bytes give 64 characters.
  for (unsigned i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string compareSync(const json::value& local, const json::value& remote) {
  std::string localAt = json::getString(local, "updatedAt"), remoteAt = json::getString(remote, "updatedAt");
  if (localAt == remoteAt) return "up-to-date";
  std::string base = syncBaseOf(local);
  // With no recorded base there is no common ancestor, so differing stamps can only be reported as
  // a conflict.
  if (base.empty()) return "conflict";
  bool localChanged = localAt != base;
  if (remoteAt == base) return localChanged ? "local-newer" : "up-to-date";
  // The remote has moved away from the base here. With local A, base A and remote B the result is
  // "remote-newer"; if local were C instead, it is "conflict".
  return localChanged ? "conflict" : "remote-newer";
}

bool changedSinceSync(const json::value& document) {
  std::string base = syncBaseOf(document);
  return !base.empty() && json::getString(document, "updatedAt") == base &&
         fingerprint(document) != syncHashOf(document);
}

}  // namespace lorva::sync
