// Operations of the sync engine. The target and password are always this device's own (the face never
// holds them). Those that reach the network or derive keys run off the store thread and take the
// engine-wide synchronisation lock.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/compare.h"
#include "engine/sync/sync_engine.h"

namespace lorva::api {
namespace {

sync::ResolvedTarget requireTarget(Engine& e) {
  auto t = sync::resolveTarget(e);
  // Operations that need a repository stop here with kNotConfigured before any network use.
  if (!t) throw UserError(sync::kNotConfigured);
  return *t;
}

json::value normalisedArg(Engine& e, const json::object& a, std::string_view name) {
  const json::value& v = argValue(a, name);
  if (!json::isPlainObject(v))
    throw UserError("O argumento " + std::string(name) + " deve ser um objeto.", std::string(name));
  // Normalised with the current time, so fingerprint works on the normalised form instead of the
  // raw argument.
  return normaliseDocument(v, e.clock().nowIso());
}

json::value pullResult(const sync::PullResult& r) {
  // Copies the five PullResult fields into the answer object under the same names.
  return json::object{
      {"status", r.status}, {"localAt", r.localAt}, {"remoteAt", r.remoteAt}, {"sha", r.sha}, {"added", r.added}};
}

}  // namespace

void registerSyncEngineOps(Registry& r) {
  r.add("fingerprint", {"document"}, [](Engine& e, const json::object& a) -> json::value {
    // Without a document argument the store's own data is fingerprinted as it is, with no
    // normalising.
    if (!json::field(a, "document")) return json::value(sync::fingerprint(e.store().data()));
    return json::value(sync::fingerprint(normalisedArg(e, a, "document")));
  });
  r.add("compareSync", {"local", "remote"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(sync::compareSync(argValue(a, "local"), argValue(a, "remote")));
  });
  // Hashing a large document takes a while: done on a copy, off the store thread.
  r.addOffStore("changedSinceSync", {}, [](Engine& e, const json::object&) -> json::value {
    // Only reading the data runs on the store thread; changedSinceSync then works on what onStore
    // returned.
    return sync::changedSinceSync(e.onStore([&] { return e.store().data(); }));
  });
  r.add("rememberGone", {"externalIds"}, [](Engine& e, const json::object& a) -> json::value {
    std::vector<std::string> ids;
    for (const auto& v : argArray(a, "externalIds"))
      if (v.is_string()) ids.emplace_back(v.get_string());
    sync::rememberGone(e.database(), ids);
    // The count is of every id remembered since the last sync, not only the ones added by this
    // call.
    return json::value(static_cast<std::int64_t>(sync::goneSinceSync(e.database()).size()));
  });
  // The remote document (without the secrets it carries: only their names) and its version.
  r.addOffStore("readRemote", {}, [](Engine& e, const json::object&) -> json::value {
    // The lock is held until the lambda returns, across the network read.
    auto lock = sync::syncLock(e);
    auto copy = sync::readRemote(e, requireTarget(e));
    // With no remote file, remote is null but the sha from the read is still returned.
    if (!copy.remote) return json::object{{"remote", nullptr}, {"sha", copy.sha}};
    json::array names;
    // Only the secrets' names go out; their values stay here.
    for (const auto& [name, value] : copy.remote->secrets) names.emplace_back(name);
    return json::object{{"remote", json::object{{"data", copy.remote->data}, {"secrets", names}}}, {"sha", copy.sha}};
  });
  r.addOffStore("pull", {"force"}, [](Engine& e, const json::object& a) -> json::value {
    auto lock = sync::syncLock(e);
    // Checked on the store thread before any network work; a store that is not writable stops the
    // pull here.
    e.onStore([&] { e.store().requireWritable(); });
    return pullResult(sync::pull(e, requireTarget(e), optBool(a, "force", false)));
  });
  // Without `sha`, the remote file's current version is stated.
  r.addOffStore("push", {"sha", "newUpdatedAt"}, [](Engine& e, const json::object& a) -> json::value {
    auto lock = sync::syncLock(e);
    e.onStore([&] { e.store().requireWritable(); });
    auto t = requireTarget(e);
    std::optional<std::string> sha = optText(a, "sha");
    // Without a sha the remote's current version is read and used, so the push goes over whatever
    // version is there at this moment.
    if (!sha) sha = sync::readRemote(e, t).sha;
    sync::push(e, t, *sha, optText(a, "newUpdatedAt"));
    return json::value("pushed");
  });
  r.addOffStore("syncNow", {}, [](Engine& e, const json::object&) -> json::value {
    e.onStore([&] { e.store().requireWritable(); });
    return json::value(sync::syncNow(e));
  });
  r.addOffStore("keepVersion", {"which"}, [](Engine& e, const json::object& a) -> json::value {
    e.onStore([&] { e.store().requireWritable(); });
    return json::object{{"message", sync::keepVersion(e, argText(a, "which"))}};
  });
  r.addOffStore("reencryptRemote", {"oldPassword", "newPassword"}, [](Engine& e, const json::object& a) -> json::value {
    auto lock = sync::syncLock(e);
    sync::reencryptRemote(e, requireTarget(e), argText(a, "oldPassword"), argText(a, "newPassword"));
    return json::value(true);
  });
  r.addOffStore("downloadAllAttachments", {}, [](Engine& e, const json::object&) -> json::value {
    auto lock = sync::syncLock(e);
    // Writability is checked before the download starts.
    e.onStore([&] { e.store().requireWritable(); });
    sync::downloadAllAttachments(e, requireTarget(e));
    return json::value(true);
  });
}

}  // namespace lorva::api
