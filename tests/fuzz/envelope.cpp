// What opens a synchronised copy, over any bytes: base64 decoding, the payload reader and the envelope
// opener either give a result or refuse with a UserError (the person's message), never anything else.
// The password is fixed, so seeds sealed with it reach the payload inside.
#include "engine/sync/envelope.h"
#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/sync/base64.h"
#include "engine/sync/payload.h"
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace lorva;

namespace {

constexpr std::string_view kPassword = "senha";
const std::string kNow = "2025-05-28T12:00:00.000Z";

void checkBase64(std::string_view text) {
  for (bool ignoreWhitespace : {false, true}) {
    auto bytes = sync::base64Decode(text, ignoreWhitespace);
    if (!bytes) continue;
    std::string again = sync::base64Encode(*bytes);
    fuzz::require(again.size() % 4 == 0, "base64 com tamanho que não é múltiplo de 4");
    fuzz::require(sync::base64Decode(again) == bytes, "base64 escrito não volta aos mesmos bytes");
    if (!ignoreWhitespace) fuzz::require(again.size() == text.size(), "base64 reescrito com outro tamanho");
  }
  try {
    sync::base64ToText(text);
  } catch (const UserError&) {
  }
}

void checkPayload(std::string_view text) {
  try {
    sync::SyncPayload payload = sync::readSyncPayload(text, kNow);
    fuzz::require(json::isPlainObject(payload.data), "o conteúdo lido não é um documento");
    for (const auto& kv : payload.secrets) {
      fuzz::require(kv.value().is_string(), "segredo que não é texto");
      const auto& names = sync::syncedSecretNames();
      fuzz::require(std::find(names.begin(), names.end(), std::string_view(kv.key())) != names.end(),
                    "segredo de nome que não viaja");
    }
  } catch (const UserError&) {
  }
}

void checkEnvelope(std::string_view text) {
  auto envelope = json::tryParse(text);
  if (!envelope) return;
  // Any count within bounds runs the same derivation; the smallest keeps a run at hundreds of inputs
  // per second instead of a few.
  if (json::isPlainObject(*envelope)) {
    const json::value* count = json::field(*envelope, "iterations");
    double n = count && json::isNumber(*count) ? json::toNumber(*count) : 0;
    if (n > sync::kMinIterations && n <= sync::kMaxIterations && std::floor(n) == n)
      envelope->get_object()["iterations"] = sync::kMinIterations;
  }
  try {
    std::string plain = sync::decryptEnvelope(*envelope, kPassword);
    checkPayload(plain);
  } catch (const UserError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::textOf(data, size);
  checkBase64(text);
  checkPayload(text);
  checkEnvelope(text);
  return 0;
}
