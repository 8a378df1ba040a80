// The engine's envelopes against the browser's cryptography interface: Node's WebCrypto opens what the
// engine seals and the engine opens what WebCrypto seals, for documents and for attachment files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/sync/base64.h"
#include "engine/sync/envelope.h"
#include "tests/support/temp_dir.h"

namespace lorva::sync {
namespace {

// Runs the WebCrypto script on `input` and returns its JSON answer.
json::value webCrypto(const std::string& mode, const json::value& input) {
  // One folder serves every call, and each call overwrites `input.json`, so calls must not
  // overlap.
  static testing::TempDir dir;
  std::string file = dir.file("input.json");
  // The temporary stream closes at the end of this statement, so the file is complete before node
  // reads it.
  std::ofstream(file) << json::stringify(input);
  std::string command = "node " LORVA_SOURCE_DIR "/tests/integration/webcrypto_envelope.mjs " + mode + " " + file;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("node não pôde ser iniciado");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // Any non-zero wait status, node's own exit code included, throws with whatever node printed.
  int status = pclose(pipe);
  if (status != 0) throw std::runtime_error("node falhou: " + out);
  return json::parse(out);
}

// The text holds non-ASCII characters, so both sides must keep the same UTF-8 bytes.
const std::string kText =
    "{\"format\":\"lorva-sync\",\"v\":2,\"data\":{\"nome\":\"Conta de luz — março\",\"valor\":152.3}}";

TEST(WebCryptoInterop, NodeOpensWhatTheEngineSeals) {
  json::object env = encryptText(kText, "senha-de-teste-ç");
  json::value answer = webCrypto("open", json::object{{"envelope", env}, {"password", "senha-de-teste-ç"}});
  EXPECT_EQ(json::getString(answer, "text"), kText);
}

TEST(WebCryptoInterop, EngineOpensWhatNodeSeals) {
  json::value env = webCrypto("seal", json::object{{"text", kText}, {"password", "senha-de-teste-ç"}});
  ASSERT_TRUE(isEnvelope(env));
  EXPECT_EQ(decryptEnvelope(env, "senha-de-teste-ç"), kText);
}

TEST(WebCryptoInterop, AttachmentFilesBothWays) {
  std::string bytes;
  // `i * 7` wraps modulo 256 as a char; 7 shares no factor with 256, so the first 256 values
  // already cover every byte value, zero included.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  json::value opened = webCrypto(
      "openBytes", json::object{{"bytes", base64Encode(encryptBytes(bytes, "pw-anexo"))}, {"password", "pw-anexo"}});
  EXPECT_EQ(base64Decode(json::getString(opened, "bytes")), bytes);

  json::value sealed = webCrypto("sealBytes", json::object{{"bytes", base64Encode(bytes)}, {"password", "pw-anexo"}});
  // `base64Decode` gives an optional, so it is dereferenced before decrypting.
  EXPECT_EQ(decryptBytes(*base64Decode(json::getString(sealed, "bytes")), "pw-anexo"), bytes);
}

}  // namespace
}  // namespace lorva::sync
