/*
 * Moves this device's storage between local-only, a GitHub repository and the account store, and
 * later deletes the copy left behind. switchStorage holds the sync lock, snapshots the storage
 * state and runs switchLocked. That syncs the current copy, describes it as an old copy kept
 * thirty days, rewrites the settings, copies attachments, and uploads and verifies the document.
 * Any exception restores the snapshot. Each stage is reported as a 'progress' event on the
 * 'switchStorage' channel.
 */
#include "engine/sync/switch_storage.h"

#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/platform/config.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/events.h"
#include "engine/runtime/store.h"
#include "engine/sync/compare.h"
#include "engine/sync/storage.h"
#include "engine/sync/storage_state.h"
#include "engine/sync/sync_engine.h"

#include <algorithm>

namespace lorva::sync {
namespace {

// 30 × 24 × 3600 × 1000 = 2,592,000,000 ms; this exceeds a 32-bit int, hence the long long
// literal.
constexpr std::int64_t kThirtyDaysMs = 30LL * 24 * 3600 * 1000;

std::string trim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

void progress(Engine& e, const json::value& value) {
  e.events().emit({"progress", json::object{{"channel", "switchStorage"}, {"value", value}}});
}

// Brings the current copy up to date and describes it as the old copy kept for thirty days; null when
// there is no current copy.
json::value currentAsOldCopy(Engine& e, const std::optional<ResolvedTarget>& from) {
  // A conflict stops the switch before any setting changes. The attachment list starts empty and
  // is filled by the chosen switch.
  if (!from) return nullptr;
  progress(e, "download");
  if (syncNowLocked(e) == "conflict")
    throw UserError(
        "Este aparelho e a cópia atual mudaram ao mesmo tempo. Escolha qual versão manter em Conta e "
        "armazenamento › Sincronizar agora antes de trocar.");
  return json::object{{"provider", from->target.kind},
                      {"repo", from->target.repo},
                      {"path", from->target.path},
                      {"branch", from->target.branch},
                      {"until", isoUtc(e.clock().nowMs() + kThirtyDaysMs)},
                      {"attachments", json::array{}}};
}

// To this device only: the attachments come down from the current copy, which stays as the old copy.
void switchToLocal(Engine& e, const std::optional<ResolvedTarget>& from, json::value& old) {
  if (from) {
    progress(e, "attachments");
    // The ids are those marked remote before the download; they become the attachments the old
    // copy holds.
    json::array ids;
    json::value now = e.onStore([&] { return e.store().data(); });
    for (const auto& a : json::getArray(now, "attachments"))
      if (json::isTrue(a, "remote")) ids.push_back(a.at("id"));
    downloadAllAttachments(e, *from);
    old.as_object()["attachments"] = ids;
  }
  setStorageSettings(e, std::nullopt);
}

// The storage settings of the new target; for GitHub the form is checked and its token and password
// stored. Automatic sync and what was last synchronised carry over from the previous settings.
json::object targetSettings(Engine& e, const std::string& kind, const std::optional<GithubForm>& form,
                            const json::object& previous) {
  json::object next;
  if (kind == "github") {
    // Repo, token, branch and path are trimmed; the password is kept as typed. The secrets are
    // stored before any upload, and switchStorage's restore puts the previous ones back if a later
    // step throws.
    if (!form || trim(form->repo).empty() || trim(form->token).empty() || form->password.empty())
      throw UserError("Informe o repositório, o token e a senha do GitHub.");
    if (!isValidRepo(trim(form->repo))) throw UserError("Informe o repositório no formato usuario/repositorio.");
    next["repo"] = trim(form->repo);
    next["path"] = trim(form->path).empty() ? "backup.enc.json" : trim(form->path);
    next["branch"] = trim(form->branch).empty() ? "main" : trim(form->branch);
    e.onStore([&] {
      e.secrets().set("github-token", trim(form->token));
      e.secrets().set("sync-password", form->password);
    });
  } else {
    next["provider"] = "lorva";
    next["repo"] = "";
    next["branch"] = "";
    next["path"] = "dados.json";
  }
  // Automatic sync defaults to on when the previous settings lack 'auto'.
  next["auto"] = json::getBool(previous, "auto", true);
  for (const char* carried : {"syncSecrets", "syncBase", "syncHash"})
    if (const json::value* v = json::field(previous, carried)) next[carried] = *v;
  return next;
}

// Sends this device's data to the target (or, for a device without data of its own, takes the copy
// already there), then checks that the target holds it. Returns whether the upload met a conflict.
bool uploadAndVerify(Engine& e, const ResolvedTarget& to) {
  progress(e, "upload");
  json::value here = e.onStore([&] { return e.store().data(); });
  bool adopt = false;
  bool conflict = false;
  // A device with no sync base and no data of its own adopts an existing remote copy instead of
  // pushing its empty one over it. Otherwise a normal sync runs, and its conflict is returned
  // rather than thrown.
  if (syncBaseOf(here).empty() && !holdsData(here)) adopt = readRemote(e, to).remote.has_value();
  if (adopt) pull(e, to, true);
  else conflict = syncNowLocked(e) == "conflict";

  progress(e, "verify");
  RemoteCopy check = readRemote(e, to);
  if (!check.remote) throw UserError("A cópia não apareceu no destino. Tente de novo.");
  std::string mine = e.onStore([&] { return fingerprint(e.store().data()); });
  // The fingerprint check is skipped after a conflict, since the two sides are then expected to
  // differ.
  if (!conflict && fingerprint(check.remote->data) != mine)
    throw UserError("A cópia no destino não bateu com a deste aparelho. Nada foi apagado; tente de novo.");
  return conflict;
}

struct Outcome {
  int attachments = 0, missing = 0;
  bool conflict = false;
};

// To GitHub or the account store: new settings, the attachments copied over, the document uploaded.
Outcome switchToRemote(Engine& e, const std::string& kind, const std::optional<GithubForm>& form,
                       const json::object& previous, const std::optional<ResolvedTarget>& from, json::value& old) {
  // Settings are written before resolveTarget because it reads them; an unresolvable target fails
  // here and switchStorage rolls the settings back.
  setStorageSettings(e, json::value(targetSettings(e, kind, form, previous)));
  auto to = resolveTarget(e);
  if (!to) throw UserError(kNotConfigured);

  progress(e, "attachments");
  CopyResult copied = copyAttachments(e, from, *to, [&](int done, int total) {
    progress(e, json::object{{"done", done}, {"total", total}});
  });
  // Only when there was a current copy: the old copy lists the attachment ids that copyAttachments
  // reported.
  if (!old.is_null()) old.as_object()["attachments"] = json::array(copied.ids.begin(), copied.ids.end());
  return {copied.copied, copied.missing, uploadAndVerify(e, *to)};
}

// Records the old copy in settings.account.oldCopy, for the person to delete when ready.
void keepOldCopy(Engine& e, const json::value& old) {
  e.onStore([&] {
    e.store().change({"settings"}, true, [&](json::object& d) {
      json::value& settings = d["settings"];
      json::value& account = settings.as_object()["account"];
      if (!account.is_object()) account = json::object{};
      account.as_object()["oldCopy"] = old;
      return true;
    });
  });
}

json::value switchLocked(Engine& e, const std::string& kind, const std::optional<GithubForm>& form) {
  json::value doc = e.onStore([&] { return e.store().data(); });
  std::string current = storageKind(doc);
  // GitHub to GitHub is allowed, so the repository, path or token can change; staying local or on
  // the account store is refused.
  if (kind == current && kind != "github") throw UserError("Esse já é o armazenamento atual.");
  auto from = resolveTarget(e);
  // Read before any setting changes, so targetSettings can carry values over.
  json::object previous = json::getObject(json::getObject(doc, "settings"), "github");

  json::value old = currentAsOldCopy(e, from);
  Outcome outcome;
  if (kind == "local") switchToLocal(e, from, old);
  else outcome = switchToRemote(e, kind, form, previous, from, old);
  if (!old.is_null()) keepOldCopy(e, old);

  json::value finalDoc = e.onStore([&] { return e.store().data(); });
  return json::object{{"attachments", outcome.attachments},
                      {"missing", outcome.missing},
                      {"conflict", outcome.conflict},
                      {"transactions", json::getArray(finalDoc, "transactions").size()},
                      {"old", old}};
}

}  // namespace

bool holdsData(const json::value& document) {
  for (const char* name : {"bills", "transactions", "purchases", "incomes", "goals", "debts", "investments"})
    if (!json::getArray(document, name).empty()) return true;
  // An institution counts as data only when it lacks text in externalId.
  for (const auto& inst : json::getArray(document, "institutions"))
    if (!json::hasText(inst, "externalId")) return true;
  return false;
}

json::value switchStorage(Engine& e, const std::string& kind, const std::optional<GithubForm>& form) {
  if (kind != "local" && kind != "github" && kind != "lorva")
    throw UserError("Armazenamento desconhecido: " + kind + ".");
  // Refused before the lock is taken or anything is snapshotted.
  e.onStore([&] { e.store().requireWritable(); });
  auto lock = syncLock(e);
  StorageState saved = saveStorageState(e);
  try {
    return switchLocked(e, kind, form);
  } catch (...) {
    // The snapshot covers settings.github and the two GitHub secrets; the original exception is
    // rethrown after the restore.
    restoreStorageState(e, saved);
    throw;
  }
}

void deleteOldCopy(Engine& e, const json::value& oldCopy) {
  if (!json::isPlainObject(oldCopy)) throw UserError("Não há cópia antiga para apagar.");
  Target target;
  // Any provider other than 'lorva' is treated as GitHub; the branch defaults to 'main', and empty
  // paths get each kind's default below.
  target.kind = json::getString(oldCopy, "provider") == "lorva" ? "lorva" : "github";
  target.repo = json::getString(oldCopy, "repo");
  target.path = json::getString(oldCopy, "path");
  target.branch = json::getString(oldCopy, "branch", "main");
  bool hasServer = !e.config().server.empty();
  // A missing token fails here, before the sync lock is taken or anything is removed.
  e.onStore([&] {
    if (target.kind == "lorva") {
      target.token = e.secrets().get("account-token").value_or("");
      if (target.token.empty() || !hasServer) throw UserError("A sessão da conta expirou. Entre de novo.");
      if (target.path.empty()) target.path = "dados.json";
    } else {
      target.token = e.secrets().get("github-token").value_or("");
      if (target.token.empty())
        throw UserError("O token do GitHub não está mais neste aparelho. Apague o arquivo direto no repositório.");
      if (target.path.empty()) target.path = "backup.enc.json";
    }
  });
  std::vector<std::string> ids;
  // Non-string entries in the attachment list are skipped.
  for (const auto& v : json::getArray(oldCopy, "attachments"))
    if (v.is_string()) ids.emplace_back(v.get_string());
  auto lock = syncLock(e);
  removeCopy(e, target, ids);
  e.onStore([&] {
    e.store().change({"settings"}, true, [&](json::object& d) {
      json::value* account = d["settings"].as_object().if_contains("account");
      // The change reports whether oldCopy was actually removed.
      return account && account->is_object() && json::removeMember(account->as_object(), "oldCopy");
    });
  });
}

}  // namespace lorva::sync
