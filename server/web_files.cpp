/*
 * Serves the embedded face files. It looks a path up linearly in the generated table and
 * decompresses the Brotli data as a stream into a string. For index.html, each response gets a
 * fresh nonce, written both into the Content-Security-Policy header and into the page's
 * placeholder. The policy admits the inline boot script by its generated hash and the inline style
 * by that nonce.
 */
#include "server/web_files.h"

#include "server/auth.h"

#include <brotli/decode.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace lorva::server {

namespace {

// The placeholder index.html carries where the style element's nonce goes.
constexpr std::string_view kNoncePlaceholder = "__LORVA_NONCE__";

}  // namespace

const WebFile* findWebFile(std::string_view path) {
  // Only the exact path "/" maps to index.html; paths are compared whole, with no normalisation.
  if (path == "/") path = "/index.html";
  for (const WebFile& file : webFiles()) {
    if (path == file.path) return &file;
  }
  return nullptr;
}

std::string decompress(const WebFile& file) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) throw std::runtime_error("brotli: sem memória");
  std::string out;
  size_t availableIn = file.brotliSize;
  const uint8_t* next = file.brotli;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  char buffer[64 * 1024];
  // The decoder fills the 64 KiB buffer one pass at a time. NEEDS_MORE_OUTPUT means the buffer ran
  // full, so it is drained and decoding continues. Any other result ends the loop, and only
  // SUCCESS returns the bytes: truncated data ends as NEEDS_MORE_INPUT and throws.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t availableOut = sizeof buffer;
    uint8_t* nextOut = reinterpret_cast<uint8_t*>(buffer);
    result = BrotliDecoderDecompressStream(state, &availableIn, &next, &availableOut, &nextOut, nullptr);
    out.append(buffer, sizeof buffer - availableOut);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) throw std::runtime_error("brotli: arquivo embutido corrompido");
  return out;
}

std::string contentSecurityPolicy(std::string_view nonce) {
  std::string policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' '";
  policy += bootScriptHash();
  policy += "'; connect-src 'self' https:; img-src 'self' data: blob:; style-src 'self' 'nonce-";
  policy += nonce;
  // Browsers that know nonces ignore 'unsafe-inline'; older ones need it for the inline style.
  policy += "' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
  return policy;
}

std::string withNonce(std::string html, std::string_view nonce) {
  size_t at = html.find(kNoncePlaceholder);
  // Only the first placeholder is replaced; a page without one comes back unchanged.
  if (at != std::string::npos) html.replace(at, kNoncePlaceholder.size(), nonce);
  return html;
}

std::string freshNonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("RAND_bytes failed");
  return base64Url(bytes, sizeof bytes);
}

}  // namespace lorva::server
