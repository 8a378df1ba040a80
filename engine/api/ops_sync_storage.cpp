// Operations of the storage backends: the current target (without its token or password: those never
// leave the engine), attachment paths and the repository check.
#include "engine/api/args.h"
#include "engine/api/engine.h"
#include "engine/api/op_groups.h"
#include "engine/core/errors.h"
#include "engine/core/store.h"
#include "engine/platform/config.h"
#include "engine/sync/github.h"
#include "engine/sync/service.h"
#include "engine/sync/storage.h"

namespace lorva::api {
namespace {

std::optional<sync::ResolvedTarget> resolve(Engine& e) {
  bool hasServer = !e.config().server.empty();
  return e.onStore([&] { return sync::currentTarget(e.store().data(), e.secrets(), hasServer); });
}

}  // namespace

void registerSyncStorageOps(Registry& r) {
  r.addOffStore("currentTarget", {}, [](Engine& e, const json::object&) -> json::value {
    auto t = resolve(e);
    if (!t) return nullptr;
    return json::object{{"kind", t->target.kind},
                        {"repo", t->target.repo},
                        {"path", t->target.path},
                        {"branch", t->target.branch},
                        {"name", sync::storageDisplayName(t->target.kind)}};
  });
  r.addOffStore("attachmentPath", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    auto t = resolve(e);
    if (!t) throw UserError("A cópia não está configurada neste aparelho.");
    return json::value(sync::attachmentPath(t->target, argText(a, "id")));
  });
  r.addOffStore("checkRepository", {}, [](Engine& e, const json::object&) -> json::value {
    auto t = resolve(e);
    if (!t || t->target.kind != "github") throw UserError("Informe o repositório, o token e a senha do GitHub.");
    sync::GithubStore store(sync::httpOf(e), e.config().github, t->target);
    auto info = store.checkRepository();
    return json::object{{"private", info.isPrivate}, {"fullName", info.fullName}};
  });
}

}  // namespace lorva::api
