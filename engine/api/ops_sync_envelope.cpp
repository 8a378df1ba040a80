// Operations of the encrypted envelope and the synchronisation payload. Sealing and opening derive
// keys, so they run off the store thread; the payload operations read the document and the secrets
// and run on it. Bytes travel as base64 text.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/errors.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/base64.h"
#include "engine/sync/envelope.h"
#include "engine/sync/payload.h"

namespace lorva::api {
namespace {

std::string argBytes(const json::object& a, std::string_view name) {
  auto bytes = sync::base64Decode(argText(a, name), true);
  if (!bytes) throw UserError("O argumento " + std::string(name) + " deve ser base64.", std::string(name));
  return *bytes;
}

}  // namespace

void registerSyncEnvelopeOps(Registry& r) {
  r.addOffStore("encryptText", {"text", "password"}, [](Engine&, const json::object& a) -> json::value {
    return sync::encryptText(argText(a, "text"), argText(a, "password"));
  });
  r.addOffStore("decryptEnvelope", {"envelope", "password"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(sync::decryptEnvelope(argValue(a, "envelope"), argText(a, "password")));
  });
  r.add("isEnvelope", {"value"},
        [](Engine&, const json::object& a) -> json::value { return sync::isEnvelope(argValue(a, "value")); });
  r.addOffStore("encryptBytes", {"bytes", "password"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(sync::base64Encode(sync::encryptBytes(argBytes(a, "bytes"), argText(a, "password"))));
  });
  r.addOffStore("decryptBytes", {"bytes", "password"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(sync::base64Encode(sync::decryptBytes(argBytes(a, "bytes"), argText(a, "password"))));
  });
  r.addOffStore("hashPin", {"pin", "saltBase64"}, [](Engine&, const json::object& a) -> json::value {
    auto h = sync::hashPin(argText(a, "pin"), optText(a, "saltBase64"));
    return json::object{{"hash", h.hash}, {"salt", h.salt}};
  });
  r.add("textToBase64", {"text"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(sync::textToBase64(argText(a, "text")));
  });
  r.add("base64ToText", {"base64"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(sync::base64ToText(argText(a, "base64")));
  });
  // No operation builds a payload: it carries secret values, so it is built and sealed inside the sync
  // engine only and never handed to a front.
  // Secret values are never handed out: only the names the payload carries.
  r.add("readSyncPayload", {"text"}, [](Engine& e, const json::object& a) -> json::value {
    auto payload = sync::readSyncPayload(argText(a, "text"), e.clock().nowIso());
    json::array names;
    for (const auto& [name, value] : payload.secrets) names.emplace_back(name);
    return json::object{{"data", std::move(payload.data)}, {"secrets", std::move(names)}};
  });
  r.add("storeSyncedSecrets", {"secrets", "onlyIfMissing"}, [](Engine& e, const json::object& a) -> json::value {
    auto written = sync::storeSyncedSecrets(argObject(a, "secrets"), optBool(a, "onlyIfMissing", false), e.secrets());
    json::array names(written.begin(), written.end());
    return json::object{{"stored", std::move(names)}};
  });
}

}  // namespace lorva::api
