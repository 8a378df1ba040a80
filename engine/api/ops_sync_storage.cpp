// Operations of the storage backends: the current target (without its token or password: those never
// leave the engine), attachment paths and the repository check.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/errors.h"
#include "engine/platform/config.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/github.h"
#include "engine/sync/service.h"
#include "engine/sync/storage.h"
#include "engine/sync/switch_storage.h"

namespace lorva::api {
namespace {

// The server flag is read from the engine's config before the hop to the store thread. The target
// itself is resolved on the store thread because it reads the document and the secrets; an empty
// result is what the operations below treat as a device with no copy set up.
std::optional<sync::ResolvedTarget> resolve(Engine& e) {
  bool hasServer = !e.config().server.empty();
  return e.onStore([&] { return sync::currentTarget(e.store().data(), e.secrets(), hasServer); });
}

}  // namespace

void registerSyncStorageOps(Registry& r) {
  // With no target, the front gets null rather than an error, unlike attachmentPath and
  // checkRepository.
  r.addOffStore("currentTarget", {}, [](Engine& e, const json::object&) -> json::value {
    auto t = resolve(e);
    if (!t) return nullptr;
    return json::object{{"kind", t->target.kind},
                        {"repo", t->target.repo},
                        {"path", t->target.path},
                        {"branch", t->target.branch},
                        {"name", sync::storageDisplayName(t->target.kind)}};
  });
  // An attachment path is built from the target, so a device with no target is a user error.
  r.addOffStore("attachmentPath", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    auto t = resolve(e);
    if (!t) throw UserError("A cópia não está configurada neste aparelho.");
    return json::value(sync::attachmentPath(t->target, argText(a, "id")));
  });
  r.addOffStore("checkRepository", {}, [](Engine& e, const json::object&) -> json::value {
    auto t = resolve(e);
    // Only a GitHub target can be checked; any other kind, or no target, gets the same message
    // asking for the GitHub details.
    if (!t || t->target.kind != "github") throw UserError("Informe o repositório, o token e a senha do GitHub.");
    // The check runs against the resolved target with the engine's HTTP access and GitHub config,
    // and only `private` and the full name reach the front.
    sync::GithubStore store(sync::httpOf(e), e.config().github, t->target);
    auto info = store.checkRepository();
    return json::object{{"private", info.isPrivate}, {"fullName", info.fullName}};
  });
  // githubForm: {repo, token, password, branch, path}; needed only for kind "github".
  r.addOffStore("switchStorage", {"kind", "githubForm"}, [](Engine& e, const json::object& a) -> json::value {
    // The form stays empty when githubForm is missing or is not a plain object, and switchStorage
    // is left to decide what an empty form means for the kind.
    std::optional<sync::GithubForm> form;
    if (const json::value* f = json::field(a, "githubForm"); f && json::isPlainObject(*f))
      form =
          sync::GithubForm{json::getString(*f, "repo"), json::getString(*f, "token"), json::getString(*f, "password"),
                           json::getString(*f, "branch"), json::getString(*f, "path")};
    return sync::switchStorage(e, argText(a, "kind"), form);
  });
  // Without `oldCopy`, the record kept in settings.account.
  r.addOffStore("deleteOldCopy", {"oldCopy"}, [](Engine& e, const json::object& a) -> json::value {
    // When the argument is absent, the record is read on the store thread from
    // settings.account.oldCopy and copied into a value there, so it does not point into the
    // document once the store thread moves on.
    json::value record = json::field(a, "oldCopy") ? argValue(a, "oldCopy") : e.onStore([&] {
      return json::value(
          json::getObject(json::getObject(json::getObject(e.store().data(), "settings"), "account"), "oldCopy"));
    });
    // An empty object counts as no record: a stored oldCopy of {} reaches deleteOldCopy as null.
    if (json::isPlainObject(record) && record.as_object().empty()) record = nullptr;
    sync::deleteOldCopy(e, record);
    // The message is only returned when deleteOldCopy comes back without throwing.
    return json::object{{"message", "Cópia antiga apagada."}};
  });
}

}  // namespace lorva::api
