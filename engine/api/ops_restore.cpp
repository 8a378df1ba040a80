// The onboarding's restore ("Já uso em outro aparelho"): from a backup file or from the GitHub copy of
// another device. Both run off the store thread (key derivation, network); see sync/restore.h for
// their answers.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/runtime/engine.h"
#include "engine/sync/restore.h"

namespace lorva::api {

void registerRestoreOps(Registry& r) {
  r.addOffStore("restoreBackupFile", {"text", "password", "replace"}, [](Engine& e, const json::object& a) {
    return sync::restoreBackupFile(e, argText(a, "text"), optText(a, "password"), optBool(a, "replace", false));
  });
  r.addOffStore("restoreFromGithub", {"repo", "token", "password", "replace"}, [](Engine& e, const json::object& a) {
    return sync::restoreFromGithub(e, {argText(a, "repo"), argText(a, "token"), argText(a, "password")},
                                   optBool(a, "replace", false));
  });
}

}  // namespace lorva::api
