// The built face, embedded in the program Brotli-compressed (generated from web/ at build time), and
// how one file is answered: content type, decompressed bytes, and for index.html the security policy.
// Everything here is immutable or pure: safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lorva::server {

struct WebFile {
  const char* path;         // request path: "/index.html", "/assets/main-XXXX.js"
  const char* contentType;  // "text/javascript; charset=utf-8" …
  const unsigned char* brotli;
  std::size_t brotliSize;
};

// Every embedded file (generated).
std::span<const WebFile> webFiles();
// "sha256-…" of index.html's inline boot script (generated).
std::string_view bootScriptHash();

// The file for a request path ("/" is "/index.html"); nothing for an unknown path.
const WebFile* findWebFile(std::string_view path);

// The file's bytes. Throws std::runtime_error when the embedded data does not decompress.
std::string decompress(const WebFile& file);

// The policy sent with index.html: its inline boot script allowed by hash, its inline style by `nonce`.
std::string contentSecurityPolicy(std::string_view nonce);

// index.html with `nonce` in its style element's placeholder.
std::string withNonce(std::string html, std::string_view nonce);

// A fresh nonce for one response (base64url of 16 random bytes). Throws std::runtime_error if the
// random source fails.
std::string freshNonce();

}  // namespace lorva::server
