// The update check: the state the face shows (settings control, release-notes dialog, home banner,
// mandatory gate), a check (forced from the settings control, else at most every 6 hours) and "Depois".
// The check runs off the store thread: it goes to the network.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/updates/update_check.h"

namespace lorva::api {

void registerUpdateOps(Registry& r) {
  r.addOffStore("updateState", {}, [](Engine& e, const json::object&) { return updates::updateState(e); });
  r.addOffStore("checkUpdate", {"force"}, [](Engine& e, const json::object& a) {
    return updates::checkForUpdate(e, optBool(a, "force", false));
  });
  r.addOffStore("snoozeUpdate", {}, [](Engine& e, const json::object&) { return updates::snoozeUpdate(e); });
}

}  // namespace lorva::api
