/*
 * Exposes the stored document, its records, the store's status and the named secrets to the face.
 * Each read goes straight to the store or to the secret keeper, and defaultDocument and
 * normaliseDocument stamp their results with the clock's current time. Lookups check the
 * collection or secret name against a known set before reading. Unknown names end in a UserError
 * tied to that argument.
 */
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Rejects any name isSecretName does not accept, so only the known secrets can be read or set.
std::string secretName(const json::object& a) {
  std::string name = argText(a, "name");
  if (!isSecretName(name)) throw UserError("Segredo desconhecido: " + name + ".", "name");
  return name;
}

}  // namespace

void registerDocumentOps(Registry& r) {
  // Builds a fresh document and does not touch the store.
  r.add("defaultDocument", {}, [](Engine& e, const json::object&) { return defaultDocument(e.clock().nowIso()); });
  r.add("normaliseDocument", {"value"},
        [](Engine& e, const json::object& a) { return normaliseDocument(argValue(a, "value"), e.clock().nowIso()); });
  r.add("getDocument", {}, [](Engine& e, const json::object&) { return e.store().data(); });
  // The collection must be a known record collection. The record is matched on that collection's
  // identity field, which may differ from "id", and the first match is returned.
  r.add("getRecord", {"collection", "id"}, [](Engine& e, const json::object& a) -> json::value {
    std::string collection = argText(a, "collection");
    if (!isRecordCollection(collection)) throw UserError("Coleção desconhecida: " + collection + ".", "collection");
    std::string id = argText(a, "id");
    std::string_view idField = identityField(collection);
    for (const auto& record : json::getArray(e.store().data(), collection)) {
      if (json::getString(record, idField) == id) return record;
    }
    // Reached only when no record in the collection carries that identity.
    throw UserError("Registro não encontrado.", "id");
  });
  // A snapshot of the store's flags and counters, for the face to show loading, lock and read-only
  // states.
  r.add("storeState", {}, [](Engine& e, const json::object&) {
    const Store& s = e.store();
    json::object out{{"hydrated", s.hydrated()},
                     {"locked", s.locked()},
                     {"month", s.month()},
                     {"revision", s.revision()},
                     {"replacementCount", s.replacementCount()},
                     {"readOnly", s.readOnly()}};
    // hydrationError is only included when the store holds one.
    if (s.hydrationError()) out["hydrationError"] = *s.hydrationError();
    return json::value(std::move(out));
  });
  // Answers with whatever the engine's retryLoad returns.
  r.add("retryLoad", {}, [](Engine& e, const json::object&) { return json::value(e.retryLoad()); });
  r.add("replacementCount", {},
        [](Engine& e, const json::object&) { return json::value(e.store().replacementCount()); });
  // Returns the stored text as it was saved, or null when the store has none.
  r.add("rawStoredData", {}, [](Engine& e, const json::object&) -> json::value {
    auto text = e.store().rawStoredText();
    if (!text) return nullptr;
    return json::value(*text);
  });
  // Reports only whether the secret exists; its value never leaves the engine through this
  // operation.
  r.add("hasSecret", {"name"},
        [](Engine& e, const json::object& a) { return json::value(e.secrets().get(secretName(a)).has_value()); });
  r.add("setSecret", {"name", "value"}, [](Engine& e, const json::object& a) {
    std::string name = secretName(a);
    // The value is taken as text exactly as given, without trimming.
    e.secrets().set(name, argText(a, "value"));
    return json::value(nullptr);
  });
}

}  // namespace lorva::api
