/*
 * Keeps this device's document in step with an encrypted remote copy. `pull` reads and decrypts
 * the remote, compares it with a snapshot of the store, and then either only records the sync
 * state or replaces the document with the remote one, overlaid with this device's settings and
 * merged bank data. `push` uploads pending attachments, then the sealed document, then records
 * what it sent. Every store access runs through `onStore`, and each write rechecks the replacement
 * count taken before the network work, so a document swapped out meanwhile aborts with a message
 * that `syncNowLocked` retries once. The gone-since-sync id list lives in the database's local
 * storage; it feeds the bank merge and is cleared after a push.
 */
#include "engine/sync/sync_engine.h"

#include "engine/core/find_record.h"
#include "engine/plan/validate_data.h"

#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/platform/config.h"
#include "engine/platform/database.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/bank_merge.h"
#include "engine/sync/compare.h"
#include "engine/sync/envelope.h"

#include <algorithm>

namespace lorva::sync {
namespace {

// Local-storage key holding a JSON array of ids; it is capped at the newest 1000 by
// `rememberGone`.
constexpr const char* kGoneKey = "lorva:gone-since-sync";

// Per-engine component holding the mutex behind `syncLock`; the Engine argument is unused.
struct SyncMutex {
  explicit SyncMutex(Engine&) {}
  std::mutex mutex;
};

// The store's replacement count, read on the store thread. Callers read it before network work and
// compare it afterwards, so a wholesale replacement of the document in between is caught.
std::uint64_t generation(Engine& e) {
  return e.onStore([&] { return e.store().replacementCount(); });
}

// A missing or non-object `settings` is replaced by an empty object, so callers can write into the
// result unconditionally.
json::object& settingsOf(json::object& doc) {
  json::value& s = doc["settings"];
  if (!s.is_object()) s = json::object{};
  return s.get_object();
}

// Same as `settingsOf` for `settings.github`, creating `settings` too when needed.
json::object& githubOf(json::object& doc) {
  json::value& g = settingsOf(doc)["github"];
  if (!g.is_object()) g = json::object{};
  return g.get_object();
}

// Records the synchronised state without stamping updatedAt.
void recordSyncState(Engine& e, const std::string& base, const std::optional<std::string>& hash) {
  // Without a hash, the existing `syncHash` is left as it was; only `syncBase` and `lastSync`
  // always change.
  std::string now = e.clock().nowIso();
  e.store().change({"settings"}, true, [&](json::object& doc) {
    json::object& github = githubOf(doc);
    github["syncBase"] = base;
    if (hash) github["syncHash"] = *hash;
    settingsOf(doc)["lastSync"] = now;
    return true;
  });
}

// A consistent view of the store: the document copy, its revision, its replacement count and the
// gone list are all taken in one store-thread call.
struct LocalSnapshot {
  json::value doc;
  std::uint64_t revision = 0, generation = 0;
  std::vector<std::string> gone;
};

LocalSnapshot snapshot(Engine& e) {
  return e.onStore([&] {
    return LocalSnapshot{e.store().data(), e.store().revision(), e.store().replacementCount(),
                         goneSinceSync(e.database())};
  });
}

// Matches both "replaced" messages (`kReplacedDuringSync`, `kReplacedDuringPush`) through
// "substituídos", and `kChangedDuringSync` through "mudaram durante". Any other UserError is not
// retried.
bool isGenerationMessage(const std::string& message) {
  return message.find("substituídos") != std::string::npos || message.find("mudaram durante") != std::string::npos;
}

// Message naming the attachment by its `name` field.
std::string downloadFailed(const json::value& attachment) {
  return "Não consegui baixar o anexo \"" + json::getString(attachment, "name") +
         "\". Confira a internet e tente de novo.";
}

}  // namespace

std::optional<ResolvedTarget> resolveTarget(Engine& e) {
  // The server setting is read from config before entering the store thread; only the document and
  // secrets are read there.
  bool hasServer = !e.config().server.empty();
  return e.onStore([&] { return currentTarget(e.store().data(), e.secrets(), hasServer); });
}

std::unique_lock<std::mutex> syncLock(Engine& e) { return std::unique_lock(e.component<SyncMutex>().mutex); }

// A null database, a missing key, unparsable text or a non-array all give an empty list; entries
// that are not strings are skipped.
std::vector<std::string> goneSinceSync(Database* db) {
  if (!db) return {};
  auto text = db->readLocal(kGoneKey);
  std::vector<std::string> out;
  if (!text) return out;
  auto parsed = json::tryParse(*text);
  if (!parsed || !parsed->is_array()) return out;
  for (const auto& v : parsed->get_array())
    if (v.is_string()) out.emplace_back(v.get_string());
  return out;
}

// Appends each non-empty id not already present, keeping insertion order. For example, 999 stored
// ids plus 3 new ones give 1002, and the erase drops the oldest 2 so the newest 1000 remain.
void rememberGone(Database* db, const std::vector<std::string>& ids) {
  if (!db) return;
  std::vector<std::string> list = goneSinceSync(db);
  for (const auto& id : ids)
    if (!id.empty() && std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  if (list.size() > 1000) list.erase(list.begin(), list.end() - 1000);
  db->writeLocal(kGoneKey, json::stringify(json::array(list.begin(), list.end())));
}

void clearGone(Database* db) {
  if (db) db->removeLocal(kGoneKey);
}

// The remote document wins except for the keys listed below; a non-object remote becomes an empty
// document first.
json::value adoptRemoteSettings(const json::value& local, json::value remote, const std::string& nowIso) {
  if (!remote.is_object()) remote = json::object{};
  const json::object& localSettings = json::getObject(local, "settings");
  json::object& settings = settingsOf(remote.get_object());
  // This device's own settings stay as they are here: present or absent alike.
  for (const auto& key : deviceLocalSettings()) {
    if (const json::value* v = json::field(localSettings, key)) settings[key] = *v;
    else json::removeMember(settings, key);
  }
  // The storage settings stay this device's own. Only `syncSecrets` follows the remote when the
  // remote has a `github` object: taken from it if present, removed if absent. With no remote
  // `github` object, the local `syncSecrets` stays.
  json::object github = json::getObject(localSettings, "github");
  if (const json::value* remoteGithub = json::field(settings, "github"); remoteGithub && remoteGithub->is_object()) {
    if (const json::value* s = json::field(*remoteGithub, "syncSecrets")) github["syncSecrets"] = *s;
    else json::removeMember(github, "syncSecrets");
  }
  // The base becomes the remote's stamp (empty when it has none), matching the document being
  // adopted.
  github["syncBase"] = json::getString(remote, "updatedAt");
  settings["github"] = std::move(github);
  settings["lastSync"] = nowIso;
  const json::value* localOf = json::field(localSettings, "openFinance");
  // Open Finance: when both sides have it, the remote object is kept, with this device's
  // `autoSync` and the greater `lastSync` text (for ISO texts of one form, the later time). When
  // only this device has it, it is kept as is. When neither has it, it is removed.
  if (const json::value* remoteOf = json::field(settings, "openFinance"); remoteOf && remoteOf->is_object()) {
    json::object of = remoteOf->get_object();
    if (localOf) {
      if (const json::value* auto_ = json::field(*localOf, "autoSync")) of["autoSync"] = *auto_;
      std::string a = json::getString(*localOf, "lastSync"), b = json::getString(of, "lastSync");
      if (a > b) of["lastSync"] = a;
    }
    settings["openFinance"] = std::move(of);
  } else if (localOf) {
    settings["openFinance"] = *localOf;
  } else {
    json::removeMember(settings, "openFinance");
  }
  return remote;
}

// A missing file or empty content gives no payload but still returns the sha (empty when there is
// no file). JSON and envelope checks happen before any decryption, and a wrong password fails
// inside `decryptEnvelope`.
RemoteCopy readRemote(Engine& e, const ResolvedTarget& t) {
  auto store = openRemote(e, t.target);
  auto file = store->readDocument();
  if (!file || file->content.empty()) return {std::nullopt, file ? file->sha : ""};
  auto parsed = json::tryParse(file->content);
  if (!parsed) throw UserError("O arquivo na nuvem não é um JSON válido. Por segurança ele não foi aplicado.");
  if (!isEnvelope(*parsed))
    throw UserError("O arquivo na nuvem não está criptografado. Por segurança ele não foi aplicado.");
  std::string text = decryptEnvelope(*parsed, t.password);
  return {readSyncPayload(text, e.clock().nowIso()), file->sha};
}

PullResult pull(Engine& e, const ResolvedTarget& t, bool force) {
  // Taken before the download, so a replacement during the network read shows up as a changed
  // generation in the snapshot.
  std::uint64_t gen0 = generation(e);
  RemoteCopy copy = readRemote(e, t);
  LocalSnapshot local = snapshot(e);
  if (local.generation != gen0) throw UserError(kReplacedDuringSync);
  PullResult result;
  result.localAt = json::getString(local.doc, "updatedAt");
  result.sha = copy.sha;
  if (!copy.remote) {
    result.status = "empty";
    return result;
  }
  const json::value& remote = copy.remote->data;
  result.remoteAt = json::getString(remote, "updatedAt");
  result.status = compareSync(local.doc, remote);
  // Without force, only "remote-newer" is applied. "up-to-date" just records the sync state;
  // "local-newer" and "conflict" return with the store untouched.
  if (!force && result.status != "remote-newer") {
    if (result.status == "up-to-date") {
      std::optional<std::string> hash;
      std::string base = syncBaseOf(local.doc);
      // Only when both stamps are equal are the remote's fingerprint and stamp recorded; otherwise
      // the existing base is kept and `syncHash` is left unchanged.
      if (result.localAt == result.remoteAt) {
        hash = fingerprint(remote);
        base = result.localAt;
      }
      e.onStore([&] {
        if (e.store().replacementCount() != gen0) throw UserError(kReplacedDuringSync);
        e.store().requireWritable();
        recordSyncState(e, base, hash);
      });
    }
    return result;
  }

  std::string now = e.clock().nowIso();
  json::value next = adoptRemoteSettings(local.doc, remote, now);
  result.added = mergeBankData(local.doc, next, local.gone);
  // If the merge added bank data, the document is stamped now, making it newer than the remote,
  // and `syncOnce` then pushes it; otherwise it keeps the remote's stamp.
  next.get_object()["updatedAt"] = result.added ? now : result.remoteAt;
  next = normaliseDocument(std::move(next), now);
  // A copy this device could not compute over is never taken in: it would stop every page.
  validateData(next, e.clock().todayIso());
  std::string hash = fingerprint(next);
  json::object& github = githubOf(next.get_object());
  github["syncBase"] = result.remoteAt;
  github["syncHash"] = hash;
  settingsOf(next.get_object())["lastSync"] = now;
  // The revision check also catches ordinary edits after the snapshot; replacing the data would
  // lose them, so the pull fails instead.
  e.onStore([&] {
    if (e.store().replacementCount() != gen0 || e.store().revision() != local.revision)
      throw UserError(kChangedDuringSync);
    e.store().requireWritable();
    e.store().replaceData(std::move(next));
    // Only once the document is in place: a failed apply leaves the secrets untouched.
    storeSyncedSecrets(copy.remote->secrets, false, e.secrets());
  });
  result.status = "pulled";
  return result;
}

void push(Engine& e, const ResolvedTarget& t, const std::string& sha, const std::optional<std::string>& newUpdatedAt) {
  std::uint64_t gen0 = generation(e);
  auto check = [&] {
    if (generation(e) != gen0) throw UserError(kReplacedDuringPush);
  };
  auto remote = openRemote(e, t.target);

  struct Pending {
    std::string id;
    std::string bytes;
  };
  // Only attachments not yet marked remote whose bytes are in the database are uploaded; without a
  // database, nothing is.
  auto pending = e.onStore([&] {
    std::vector<Pending> out;
    Database* db = e.database();
    for (const auto& a : json::getArray(e.store().data(), "attachments")) {
      if (json::isTrue(a, "remote") || !db) continue;
      auto bytes = db->readBlob(json::getString(a, "id"));
      if (bytes) out.push_back({json::getString(a, "id"), std::move(*bytes)});
    }
    return out;
  });
  for (const auto& p : pending) {
    remote->writeAttachmentFile(attachmentPath(t.target, p.id), encryptBytes(p.bytes, t.password),
                                "chore: add attachment");
    // Each attachment is marked remote right after its upload, so an interrupted push skips
    // finished ones on the next run. The sealed document also lists an attachment as remote only
    // once its file exists. A record deleted meanwhile is left alone.
    e.onStore([&] {
      e.store().change({"attachments"}, true, [&](json::object& doc) {
        json::object* a = findRecord(doc, "attachments", p.id);
        if (!a) return false;
        (*a)["remote"] = true;
        return true;
      });
    });
  }
  check();

  struct Sealed {
    std::string originalAt, pushedAt, payload;
    json::value doc;
  };
  // A copy, because the stamp may be moved one millisecond later below and is reused after the
  // upload.
  std::optional<std::string> stamp = newUpdatedAt;
  Sealed s = e.onStore([&] {
    Sealed out;
    out.doc = e.store().data();
    out.originalAt = json::getString(out.doc, "updatedAt");
    // A new stamp equal to the old one (same millisecond) would look unchanged to the other device,
    // which would then overwrite this upload with its own copy.
    if (stamp && *stamp == out.originalAt) {
      // If the stamp cannot be parsed, it stays equal to the old one.
      if (auto ms = parseLocalTime(*stamp)) stamp = isoUtc(*ms + 1);
    }
    if (stamp) out.doc.get_object()["updatedAt"] = *stamp;
    out.pushedAt = json::getString(out.doc, "updatedAt");
    out.payload = buildSyncPayload(out.doc, e.secrets());
    return out;
  });
  // Encryption and fingerprinting work on the copy, outside the store thread.
  std::string text = json::stringify(encryptText(s.payload, t.password), 1);
  std::string hash = fingerprint(s.doc);
  // Checked before and after the upload. A replacement during the upload throws before any sync
  // state is recorded.
  check();
  remote->writeDocument(text, "chore: sync " + e.clock().nowIso(), sha);
  check();
  e.onStore([&] {
    // The new stamp is applied locally only when `updatedAt` is unchanged since sealing; a newer
    // edit made meanwhile keeps its own stamp.
    if (stamp && json::getString(e.store().data(), "updatedAt") == s.originalAt) {
      e.store().change({"settings"}, true, [&](json::object& doc) {
        doc["updatedAt"] = *stamp;
        return true;
      });
    }
    recordSyncState(e, s.pushedAt, hash);
    clearGone(e.database());
  });
}

namespace {

// Pushes after a pull when this device is newer, when the remote is empty, or when the merge added
// bank data. "conflict", and "pulled" without additions, are returned as they are.
std::string syncOnce(Engine& e) {
  auto t = resolveTarget(e);
  if (!t) throw UserError(kNotConfigured);
  PullResult r = pull(e, *t);
  if (r.status == "local-newer" || r.status == "empty" || (r.status == "pulled" && r.added)) {
    push(e, *t, r.sha);
    return "pushed";
  }
  // The fingerprint of a large document takes a while: compute it on a copy, off the store thread.
  if (r.status == "up-to-date" && changedSinceSync(e.onStore([&] { return e.store().data(); }))) {
    push(e, *t, r.sha, e.clock().nowIso());
    return "pushed";
  }
  return r.status;
}

}  // namespace

std::string syncNow(Engine& e) {
  auto lock = syncLock(e);
  return syncNowLocked(e);
}

// Only one retry: a second generation failure, or any other error, propagates.
std::string syncNowLocked(Engine& e) {
  try {
    return syncOnce(e);
  } catch (const UserError& err) {
    if (!isGenerationMessage(err.what())) throw;
  }
  return syncOnce(e);
}

std::string keepVersion(Engine& e, const std::string& which) {
  if (which != "remote" && which != "local") throw UserError("Escolha \"remote\" ou \"local\".", "which");
  auto lock = syncLock(e);
  auto t = resolveTarget(e);
  if (!t) throw UserError(kNotConfigured);
  if (which == "remote") {
    pull(e, *t, true);
    return "Este aparelho agora está igual à cópia da nuvem.";
  }
  // The current sha is read just before pushing, so the upload replaces whatever is there, and the
  // fresh stamp makes this device's copy the newer one.
  auto file = openRemote(e, t->target)->readDocument();
  push(e, *t, file ? file->sha : "", e.clock().nowIso());
  return "A cópia da nuvem agora está igual a este aparelho.";
}

void reencryptRemote(Engine& e, const ResolvedTarget& t, const std::string& oldPassword,
                     const std::string& newPassword) {
  // The document is tried with the old password, then the new one. Only when it still opens with
  // the old password is it rewritten, last of all; that lets a rerun after an interruption convert
  // the remaining attachments.
  auto remote = openRemote(e, t.target);
  auto file = remote->readDocument();
  std::optional<std::string> openedWithOld;
  std::vector<std::string> ids;
  // Attachment ids come from both the remote payload and the local records marked remote, with
  // duplicates removed.
  if (file && !file->content.empty()) {
    auto parsed = json::tryParse(file->content);
    if (!parsed || !isEnvelope(*parsed))
      throw UserError("O arquivo da nuvem não abre nem com a senha antiga nem com a nova.");
    std::string text;
    try {
      text = decryptEnvelope(*parsed, oldPassword);
      openedWithOld = text;
    } catch (const UserError&) {
      try {
        text = decryptEnvelope(*parsed, newPassword);
      } catch (const UserError&) {
        throw UserError("O arquivo da nuvem não abre nem com a senha antiga nem com a nova.");
      }
    }
    auto payload = readSyncPayload(text, e.clock().nowIso());
    for (const auto& a : json::getArray(payload.data, "attachments"))
      if (json::isTrue(a, "remote")) ids.push_back(json::getString(a, "id"));
  }
  e.onStore([&] {
    for (const auto& a : json::getArray(e.store().data(), "attachments"))
      if (json::isTrue(a, "remote") && std::find(ids.begin(), ids.end(), json::getString(a, "id")) == ids.end())
        ids.push_back(json::getString(a, "id"));
  });
  // One after another: each file costs two derivations.
  for (const auto& id : ids) {
    // Invalid ids and files that are not there are skipped rather than failing the whole run.
    if (!isValidAttachmentId(id)) continue;
    std::string path = attachmentPath(t.target, id);
    auto bytes = remote->readAttachmentFile(path);
    if (!bytes) continue;
    std::string plain;
    try {
      plain = decryptBytes(*bytes, oldPassword);
    } catch (const UserError&) {
      continue;  // already converted
    }
    remote->writeAttachmentFile(path, encryptBytes(plain, newPassword), "chore: re-encrypt attachment");
  }
  if (openedWithOld)
    remote->writeDocument(json::stringify(encryptText(*openedWithOld, newPassword), 1), "chore: re-encrypt sync file",
                          file->sha);
}

// Remote-marked attachments without local bytes are fetched one by one, and each blob is written
// as soon as it is decrypted, so a failure part way keeps the earlier ones. A read error or absent
// file throws with the attachment's name.
void downloadAllAttachments(Engine& e, const ResolvedTarget& t) {
  auto remote = openRemote(e, t.target);
  auto missing = e.onStore([&] {
    json::array out;
    Database* db = e.database();
    for (const auto& a : json::getArray(e.store().data(), "attachments"))
      if (json::isTrue(a, "remote") && db && !db->readBlob(json::getString(a, "id"))) out.push_back(a);
    return out;
  });
  for (const auto& a : missing) {
    std::string id = json::getString(a, "id");
    std::optional<std::string> sealed;
    try {
      sealed = remote->readAttachmentFile(attachmentPath(t.target, id));
    } catch (const UserError&) {
    }
    if (!sealed) throw UserError(downloadFailed(a));
    std::string bytes = decryptBytes(*sealed, t.password);
    e.onStore([&] { e.database()->writeBlob(id, bytes); });
  }
  // Only after every download succeeds is `remote` removed from all attachments.
  e.onStore([&] {
    e.store().change({"attachments"}, true, [&](json::object& doc) {
      bool changed = false;
      for (auto& a : doc["attachments"].as_array())
        if (a.is_object() && json::removeMember(a.get_object(), "remote")) changed = true;
      return changed;
    });
  });
}

// Local bytes are preferred. A failure to read from `from` is swallowed and the attachment counts
// as missing. Progress is reported after each id, whether copied or missing.
CopyResult copyAttachments(Engine& e, const std::optional<ResolvedTarget>& from, const ResolvedTarget& to,
                           const std::function<void(int, int)>& progress) {
  auto source = from ? openRemote(e, from->target) : nullptr;
  auto dest = openRemote(e, to.target);
  auto remoteIds = e.onStore([&] {
    std::vector<std::string> out;
    for (const auto& a : json::getArray(e.store().data(), "attachments"))
      if (json::isTrue(a, "remote")) out.push_back(json::getString(a, "id"));
    return out;
  });
  CopyResult result;
  int total = static_cast<int>(remoteIds.size()), done = 0;
  for (const auto& id : remoteIds) {
    auto bytes = e.onStore(
        [&]() -> std::optional<std::string> { return e.database() ? e.database()->readBlob(id) : std::nullopt; });
    if (!bytes && source) {
      try {
        if (auto sealed = source->readAttachmentFile(attachmentPath(from->target, id)))
          bytes = decryptBytes(*sealed, from->password);
      } catch (const UserError&) {
      }
    }
    if (bytes) {
      dest->writeAttachmentFile(attachmentPath(to.target, id), encryptBytes(*bytes, to.password),
                                "chore: copy attachment");
      ++result.copied;
      result.ids.push_back(id);
    } else {
      ++result.missing;
    }
    if (progress) progress(++done, total);
  }
  return result;
}

// Attachment files are deleted first and the document last.
void removeCopy(Engine& e, const Target& target, const std::vector<std::string>& ids) {
  auto remote = openRemote(e, target);
  for (const auto& id : ids) remote->deleteFile(attachmentPath(target, id), "chore: remove old copy");
  remote->deleteFile(target.path, "chore: remove old copy");
}

}  // namespace lorva::sync
