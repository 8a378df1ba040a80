/*
 * Registers the face's direct writes to the store. Each operation reads its arguments through the
 * args helpers, calls one store method and answers with the store's revision. setLocked and
 * setMonth answer instead with the new state. The silent flags default to false. Argument errors
 * are raised while the arguments are read, before the store method is called.
 */
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/errors.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Read after the store call, so the answer is {rev: n} with n the revision after the write.
json::value revisionOf(Engine& e) { return json::object{{"rev", e.store().revision()}}; }

}  // namespace

void registerStoreOps(Registry& r) {
  r.add("upsert", {"collection", "record", "silent"}, [](Engine& e, const json::object& a) {
    e.store().upsert(argText(a, "collection"), argObject(a, "record"), optBool(a, "silent", false));
    return revisionOf(e);
  });
  r.add("upsertMany", {"collection", "records", "silent"}, [](Engine& e, const json::object& a) {
    e.store().upsertMany(argText(a, "collection"), argArray(a, "records"), optBool(a, "silent", false));
    return revisionOf(e);
  });
  r.add("remove", {"collection", "id"}, [](Engine& e, const json::object& a) {
    e.store().remove(argText(a, "collection"), argText(a, "id"));
    return revisionOf(e);
  });
  r.add("setSettings", {"patch", "silent"}, [](Engine& e, const json::object& a) {
    e.store().setSettings(argObject(a, "patch"), optBool(a, "silent", false));
    return revisionOf(e);
  });
  r.add("saveDalviChat", {"chat"}, [](Engine& e, const json::object& a) {
    e.store().saveDalviChat(argObject(a, "chat"));
    return revisionOf(e);
  });
  r.add("removeDalviChat", {"id"}, [](Engine& e, const json::object& a) {
    e.store().removeDalviChat(argText(a, "id"));
    return revisionOf(e);
  });
  r.add("replaceData", {"document"}, [](Engine& e, const json::object& a) {
    e.store().replaceData(argObject(a, "document"));
    return revisionOf(e);
  });
  r.add("resetAll", {}, [](Engine& e, const json::object&) {
    e.store().resetAll();
    return revisionOf(e);
  });
  r.add("setLocked", {"flag"}, [](Engine& e, const json::object& a) {
    const json::value& flag = argValue(a, "flag");
    // Only a JSON boolean is accepted; "true" or 1 are refused.
    if (!flag.is_bool()) throw UserError("O parâmetro \"flag\" deve ser verdadeiro ou falso.", "flag");
    e.store().setLocked(flag.get_bool());
    return json::value(flag.get_bool());
  });
  r.add("setMonth", {"month"}, [](Engine& e, const json::object& a) {
    e.store().setMonth(argMonth(a, "month"));
    // Answers with the month read back from the store after setting it.
    return json::value(e.store().month());
  });
}

}  // namespace lorva::api
