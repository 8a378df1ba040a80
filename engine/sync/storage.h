// Where the encrypted copy lives: the storage settings (settings.github), the storage kind of a
// device, the target resolved from settings and secrets, attachment file paths, and the remote store
// interface both backends offer. Resolving reads the document and the secrets: store thread only.
// RemoteStore calls wait on the network: workers only.
#pragma once

#include "engine/core/json.h"

#include <memory>
#include <optional>
#include <string>

namespace lorva {
class Engine;
class Secrets;
}  // namespace lorva

namespace lorva::sync {

// Where a copy is kept; never stored, resolved at each use.
struct Target {
  std::string kind;  // "github" or "lorva" (the account store)
  std::string repo, path, branch;
  std::string token;  // GitHub token or account token: never leaves the engine
};
struct ResolvedTarget {
  Target target;
  std::string password;  // "sync-password" for GitHub, "account-key" for the account store
};

// "lorva" when provider is "lorva", "github" when a repo is set, else "local".
std::string storageKind(const json::value& document);
// "Armazenamento do Lorva", "GitHub privado", "Só neste aparelho".
std::string storageDisplayName(const std::string& kind);

// The target of the document's storage settings, or nothing when repo, token or password (or, for the
// account store, token, key or server address) is missing. `hasServer` tells whether a server address
// is configured. Store thread only (reads the secrets).
std::optional<ResolvedTarget> currentTarget(const json::value& document, Secrets& secrets, bool hasServer);

// "owner/name" with GitHub's characters only; refuses "." and ".." names.
bool isValidRepo(std::string_view repo);
// Attachment ids are put into paths: letters, digits, "-" and "_" only.
bool isValidAttachmentId(std::string_view id);
// GitHub: the document path's directory + "anexos/{id}.bin"; account store: "anexos_{id}.bin".
// Throws UserError for an id that is not an id.
std::string attachmentPath(const Target& target, const std::string& id);

struct RemoteFile {
  std::string content;
  std::string sha;
};

class RemoteStore {
 public:
  virtual ~RemoteStore() = default;
  // The document file, or nothing when it does not exist.
  virtual std::optional<RemoteFile> readDocument() = 0;
  // Writes the document and returns its new sha. `sha` omitted: the current version is read first;
  // an empty sha: there is no previous version. A stale sha fails with the conflict message.
  virtual std::string writeDocument(const std::string& content, const std::string& message,
                                    const std::optional<std::string>& sha) = 0;
  virtual void writeAttachmentFile(const std::string& path, const std::string& bytes, const std::string& message) = 0;
  // The bytes, or nothing when the file does not exist.
  virtual std::optional<std::string> readAttachmentFile(const std::string& path) = 0;
  // Removes the file; returns false when it did not exist. Any other failure throws.
  virtual bool deleteFile(const std::string& path, const std::string& message) = 0;
};

// The backend of a target. Any thread; its calls must not run on the store thread.
std::unique_ptr<RemoteStore> openRemote(Engine& engine, const Target& target);

}  // namespace lorva::sync
