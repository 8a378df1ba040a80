#include "engine/api/op_groups.h"
#include "engine/runtime/engine.h"

namespace lorva::api {

void registerAppOps(Registry& r) {
  // What the face needs to know about the program around it; the host decides the face's branches
  // (save dialog or download, the texts that name the desktop program).
  r.addPure("appInfo", {}, [](Engine& e, const json::object&) {
    return json::value(
        json::object{{"name", "Lorva"}, {"version", "0.1.55"}, {"identifier", "br.quedal.lorva"}, {"host", e.host()}});
  });
  // The engine's clock (the --now of tests included), for stamps the face writes such as legal acceptance.
  r.addPure("nowIso", {}, [](Engine& e, const json::object&) { return json::value(e.clock().nowIso()); });
}

}  // namespace lorva::api
