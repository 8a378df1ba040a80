// The sync engine: reading the remote copy, pulling it (with the bank-data merge), pushing this
// device's document (attachments first), synchronising now under the engine-wide lock, resolving a
// conflict, re-encrypting the remote copy, and the gone-since-sync list.
// Every function that takes an Engine waits on the network and derives keys: call it from a worker
// (an operation registered off the store thread, the scheduler), never on the store thread. They read
// and write the document only through Engine::onStore, as read-modify-write of the current document;
// a document replaced meanwhile (generation) or changed meanwhile makes them fail with a message that
// syncNow retries once. Failures throw UserError with the final Portuguese text.
#pragma once

#include "engine/core/json.h"
#include "engine/sync/payload.h"
#include "engine/sync/storage.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lorva {
class Engine;
class Database;
}  // namespace lorva

namespace lorva::sync {

inline constexpr const char* kNotConfigured = "A cópia não está configurada neste aparelho.";
inline constexpr const char* kReplacedDuringSync =
    "Os dados deste aparelho foram substituídos durante a sincronização. Confira e sincronize de novo.";
inline constexpr const char* kChangedDuringSync =
    "Os dados deste aparelho mudaram durante a sincronização. Sincronize de novo.";
inline constexpr const char* kReplacedDuringPush =
    "Os dados deste aparelho foram substituídos durante o envio. Confira e sincronize de novo.";

// The current target from the document and the secrets, or nothing. Any thread.
std::optional<ResolvedTarget> resolveTarget(Engine& engine);

// The engine-wide synchronisation lock ("lorva:sync"): one synchronisation at a time.
std::unique_lock<std::mutex> syncLock(Engine& engine);

struct RemoteCopy {
  std::optional<SyncPayload> remote;  // nothing: no file, or an empty one
  std::string sha;                    // the file's version, empty when there is none
};
// Reads and opens the remote document. Fails for a file that is not JSON or not an envelope (never
// applied), a wrong password, and every storage error.
RemoteCopy readRemote(Engine& engine, const ResolvedTarget& target);

struct PullResult {
  std::string status;  // "empty", "up-to-date", "local-newer", "conflict", "remote-newer", "pulled"
  std::string localAt, remoteAt, sha;
  bool added = false;
};
PullResult pull(Engine& engine, const ResolvedTarget& target, bool force = false);

// Uploads attachments not yet remote, then the sealed document stating `sha` (empty: no file yet).
void push(Engine& engine, const ResolvedTarget& target, const std::string& sha,
          const std::optional<std::string>& newUpdatedAt = std::nullopt);

// Under the lock: pull, then push when this device is newer, the remote is empty, the pull added bank
// data, or a silent change was not uploaded. "pushed", "up-to-date", "conflict" or "pulled".
std::string syncNow(Engine& engine);
// The same for a caller that already holds syncLock.
std::string syncNowLocked(Engine& engine);

// Under the lock: "remote" (a forced pull) or "local" (push over the remote copy with a new stamp).
// Returns the result sentence.
std::string keepVersion(Engine& engine, const std::string& which);

// Re-seals the remote document and its attachments with the new password; repeatable after an
// interruption (files that no longer open with the old password are taken as converted).
void reencryptRemote(Engine& engine, const ResolvedTarget& target, const std::string& oldPassword,
                     const std::string& newPassword);

// Downloads every remote attachment missing here, then marks all attachments not remote.
void downloadAllAttachments(Engine& engine, const ResolvedTarget& target);
struct CopyResult {
  int copied = 0, missing = 0;
  std::vector<std::string> ids;  // the ids copied
};
// Copies each remote attachment to `to`, from the local bytes or else from `from`.
CopyResult copyAttachments(Engine& engine, const std::optional<ResolvedTarget>& from, const ResolvedTarget& to,
                           const std::function<void(int done, int total)>& progress = {});
// Deletes each attachment file, then the document file ("chore: remove old copy"). A missing file is
// fine; any other failure throws.
void removeCopy(Engine& engine, const Target& target, const std::vector<std::string>& attachmentIds);

// The gone-since-sync list ("lorva:gone-since-sync"). Store thread only.
std::vector<std::string> goneSinceSync(Database* db);
void rememberGone(Database* db, const std::vector<std::string>& externalIds);
void clearGone(Database* db);

// The remote document's settings overlaid with this device's: device-local settings (absent stays
// absent), storage settings, lastSync and the Open Finance merge. Pure.
json::value adoptRemoteSettings(const json::value& local, json::value remote, const std::string& nowIso);

}  // namespace lorva::sync
