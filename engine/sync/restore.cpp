/*
 * Restores this device's document from a backup file or from the GitHub copy. Both paths open and
 * check their input off the store thread, and make every write inside e.onStore tasks.
 * restoreBackupFile snapshots the device settings and the store revision, builds and validates the
 * next document outside the store, and replaces the current one only if the revision has not
 * moved. restoreFromGithub reads the remote copy first, then stores the credentials and settings
 * and pulls by force, putting the saved storage state back if any of those steps throws.
 */
#include "engine/sync/restore.h"

#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/plan/validate_data.h"
#include "engine/platform/clock.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/backup_limits.h"
#include "engine/sync/envelope.h"
#include "engine/sync/payload.h"
#include "engine/sync/storage.h"
#include "engine/sync/storage_state.h"
#include "engine/sync/switch_storage.h"
#include "engine/sync/sync_engine.h"

#include <cstdint>

namespace lorva::sync {
namespace {

constexpr const char* kChangedWhileOpening =
    "Os dados deste aparelho mudaram enquanto o backup era aberto. Nada foi alterado; tente de novo.";

// Builds the one-key answers such as {"needsPassword": true} or {"ok": true}.
json::value needs(const char* what) { return json::object{{what, true}}; }

json::value restored(const json::value& document) {
  // Read from the store after the replacement, so completed and name reflect the normalised
  // document.
  const json::object& profile = json::getObject(document, "profile");
  return json::object{{"restored", true},
                      {"completed", json::hasText(profile, "completedAt")},
                      {"name", json::getString(profile, "name")}};
}

// A document (bare, or the data of a payload) with a `bills` list and a `settings` object. Checked
// before normalising, which would supply both to anything.
bool looksLikeBackup(const json::value& opened) {
  const json::value* data = &opened;
  // A payload with no data gives null here and is refused by the next check.
  if (json::getText(opened, "format") == "lorva-sync") data = json::field(opened, "data");
  if (!data || !data->is_object()) return false;
  const json::value* bills = json::field(*data, "bills");
  const json::value* settings = json::field(*data, "settings");
  return bills && bills->is_array() && settings && settings->is_object();
}

// The text inside a backup file: the file itself, or what its seal holds; nothing when it is sealed
// and no password was given.
std::optional<std::string> openBackup(const std::string& text, const std::optional<std::string>& password) {
  // Limits are checked on the file and again on the decrypted text, which the first check never
  // saw.
  checkBackupLimits(text);
  auto parsed = json::tryParse(text);
  if (!parsed) throw UserError(kInvalidFile);
  // Valid JSON that is not an envelope is returned as it is; an empty password counts as no
  // password.
  if (!isEnvelope(*parsed)) return text;
  if (!password || password->empty()) return std::nullopt;
  std::string opened = decryptEnvelope(*parsed, *password);
  checkBackupLimits(opened);
  return opened;
}

// The opened text of an acceptable backup, or nothing when it needs a password.
std::optional<std::string> openAndCheck(const std::string& text, const std::optional<std::string>& password) {
  std::optional<std::string> opened = openBackup(text, password);
  if (!opened) return std::nullopt;
  auto parsed = json::tryParse(*opened);
  if (!parsed) throw UserError(kInvalidFile);
  if (!looksLikeBackup(*parsed)) throw UserError(kNotABackup);
  return opened;
}

// Only a non-empty object counts, so an empty github, server or openFinance object on the device
// does not replace the file's.
bool isSet(const json::value* v) { return v && v->is_object() && !v->get_object().empty(); }

std::string textOr(const json::object& o, std::string_view key, const char* fallback) {
  std::string value = trimText(json::getText(o, key));
  return value.empty() ? fallback : value;
}

void turnAutoSyncOn(Engine& e) {
  e.onStore([&] {
    e.store().change({"settings"}, true, [](json::object& doc) {
      json::value* settings = doc.if_contains("settings");
      json::value* github = settings && settings->is_object() ? settings->get_object().if_contains("github") : nullptr;
      // With no github object there is nothing to mark, and the document is left as it was.
      if (!github || !github->is_object()) return false;
      github->get_object()["auto"] = true;
      return true;
    });
  });
}

}  // namespace

json::value backupSettingsOnDevice(const json::value& device, json::value file) {
  // A non-object file becomes an empty object, so the result always has a settings object to merge
  // into.
  if (!file.is_object()) file = json::object{};
  const json::object& mine = json::getObject(device, "settings");
  json::value& settingsValue = file.get_object()["settings"];
  if (!settingsValue.is_object()) settingsValue = json::object{};
  json::object& settings = settingsValue.get_object();
  auto keepMine = [&](std::string_view key) {
    // Copies the device's value or removes the key, so device-local settings and lastSync follow
    // the device even when the device lacks them.
    if (const json::value* v = json::field(mine, key)) settings[key] = *v;
    else json::removeMember(settings, key);
  };
  for (const auto& key : deviceLocalSettings()) keepMine(key);
  keepMine("lastSync");
  for (const char* key : {"github", "server", "openFinance"})
    if (const json::value* v = json::field(mine, key); isSet(v)) settings[key] = *v;
  // syncBase is dropped whichever side the github object came from.
  if (json::value* github = settings.if_contains("github"); github && github->is_object())
    json::removeMember(github->get_object(), "syncBase");
  return file;
}

json::value inspectBackupFile(const std::string& text, const std::optional<std::string>& password) {
  if (!openAndCheck(text, password)) return needs("needsPassword");
  return needs("ok");
}

json::value restoreBackupFile(Engine& e, const std::string& text, const std::optional<std::string>& password,
                              bool replace, const std::function<void(json::value before)>& onReplaced) {
  std::optional<std::string> opened = openAndCheck(text, password);
  if (!opened) return needs("needsPassword");
  SyncPayload payload = readSyncPayload(*opened, e.clock().nowIso());

  struct Here {
    json::value settingsOnly;
    std::uint64_t revision = 0;
    bool holdsData = false;
  };
  // One store task captures settings, revision and holdsData together so they describe the same
  // state; requireWritable throws before any work is done.
  Here here = e.onStore([&] {
    e.store().requireWritable();
    const json::value& doc = e.store().data();
    return Here{json::object{{"settings", json::getObject(doc, "settings")}}, e.store().revision(), holdsData(doc)};
  });
  if (here.holdsData && !replace) return needs("needsConfirm");

  // Normalising and the full check run here, off the store thread; the device must not have changed
  // meanwhile, or its newer data would be replaced without the person having seen them.
  std::string now = e.clock().nowIso();
  json::value next = normaliseDocument(backupSettingsOnDevice(here.settingsOnly, std::move(payload.data)), now);
  // Validation runs before the final store task, so a backup that fails it never reaches
  // replaceData.
  validateData(next, e.clock().todayIso());
  return e.onStore([&] {
    // For example, with revision 41 read above and 42 now, any change between the two tasks aborts
    // the restore without writing anything.
    if (e.store().revision() != here.revision) throw UserError(kChangedWhileOpening);
    // The replaced document is copied only when a callback will receive it.
    json::value before = onReplaced ? e.store().data() : json::value();
    e.store().replaceData(std::move(next));
    if (onReplaced) onReplaced(std::move(before));
    // With onlyIfMissing set, carried secrets only fill gaps and never overwrite this device's
    // values.
    storeSyncedSecrets(payload.secrets, true, e.secrets());
    return restored(e.store().data());
  });
}

json::value restoreFromGithub(Engine& e, const GithubRestore& form, bool replace) {
  // Only repo and token are trimmed; the password is used exactly as typed and is only checked for
  // emptiness.
  std::string repo = trimText(form.repo), token = trimText(form.token);
  if (!isValidRepo(repo)) throw UserError(kRepoFormat, "repo");
  if (token.empty()) throw UserError("Informe o token do GitHub.", "token");
  if (form.password.empty()) throw UserError("Informe a senha de criptografia.", "password");
  // Checked before taking the lock and reading the network, so a read-only store fails early.
  e.onStore([&] { e.store().requireWritable(); });
  auto lock = syncLock(e);

  json::object previous =
      e.onStore([&] { return json::getObject(json::getObject(e.store().data(), "settings"), "github"); });
  // Path and branch come from this device's previous github settings when they have text,
  // otherwise backup.enc.json and main.
  ResolvedTarget target{
      Target{"github", repo, textOr(previous, "path", "backup.enc.json"), textOr(previous, "branch", "main"), token},
      form.password};
  // Opening the copy first checks the token and the password before anything is stored.
  if (!readRemote(e, target).remote) throw UserError(kNoBackupYet);

  // Saved before the secrets and settings are written, so the catch below can put them back.
  StorageState saved = saveStorageState(e);
  try {
    bool proceed = e.onStore([&] {
      // holdsData is checked again on the store thread, after the network read; returning false
      // here writes nothing.
      if (!replace && holdsData(e.store().data())) return false;
      e.secrets().set("github-token", token);
      e.secrets().set("sync-password", form.password);
      setStorageSettings(
          e, json::value(json::object{
                 {"repo", repo}, {"path", target.target.path}, {"branch", target.target.branch}, {"auto", false}}));
      return true;
    });
    if (!proceed) return needs("needsConfirm");
    // A forced pull; if it throws, the catch restores the saved storage state and rethrows.
    pull(e, target, true);
  } catch (...) {
    restoreStorageState(e, saved);
    throw;
  }
  // Automatic sync is switched on only after a successful pull; the settings written above had
  // auto false.
  turnAutoSyncOn(e);
  return e.onStore([&] { return restored(e.store().data()); });
}

}  // namespace lorva::sync
