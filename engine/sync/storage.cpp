/*
 * Works out where this device's encrypted copy lives from settings.github and the secrets, and
 * checks the names that end up in remote paths. storageKind picks the backend; currentTarget fills
 * a Target with that backend's defaults and tokens; attachmentPath places attachment files
 * according to the kind.
 */
#include "engine/sync/storage.h"

#include "engine/core/errors.h"
#include "engine/platform/secrets.h"

#include <cctype>

namespace lorva::sync {

// provider 'lorva' wins even when a repo is also set; a github object with neither gives 'local'.
std::string storageKind(const json::value& document) {
  const json::value* github = json::field(json::getObject(document, "settings"), "github");
  if (!github) return "local";
  if (json::getText(*github, "provider") == "lorva") return "lorva";
  if (json::hasText(*github, "repo")) return "github";
  return "local";
}

std::string storageDisplayName(const std::string& kind) {
  if (kind == "lorva") return "Armazenamento do Lorva";
  if (kind == "github") return "GitHub privado";
  return "Só neste aparelho";
}

std::optional<ResolvedTarget> currentTarget(const json::value& document, Secrets& secrets, bool hasServer) {
  std::string kind = storageKind(document);
  if (kind == "local") return std::nullopt;
  // The dereference holds because storageKind returns 'local' whenever the github field is absent.
  // Absent secrets read as empty, so an absent or an empty token or password both leave the target
  // unresolved.
  const json::value& github = *json::field(json::getObject(document, "settings"), "github");
  auto secret = [&](const char* name) { return secrets.get(name).value_or(""); };
  ResolvedTarget r;
  r.target.kind = kind;
  if (kind == "lorva") {
    r.target.path = json::getString(github, "path");
    if (r.target.path.empty()) r.target.path = "dados.json";
    r.target.token = secret("account-token");
    r.password = secret("account-key");
    if (r.target.token.empty() || r.password.empty() || !hasServer) return std::nullopt;
    return r;
  }
  r.target.repo = json::getString(github, "repo");
  r.target.path = json::getString(github, "path");
  if (r.target.path.empty()) r.target.path = "backup.enc.json";
  r.target.branch = json::getString(github, "branch");
  if (r.target.branch.empty()) r.target.branch = "main";
  r.target.token = secret("github-token");
  r.password = secret("sync-password");
  if (r.target.token.empty() || r.password.empty()) return std::nullopt;
  return r;
}

// Example: 'ana/notes' passes; 'ana/notes/x' fails the second-slash test, '/notes' the empty
// owner, and 'an_a/notes' the owner's characters.
bool isValidRepo(std::string_view repo) {
  size_t slash = repo.find('/');
  if (slash == std::string_view::npos || repo.find('/', slash + 1) != std::string_view::npos) return false;
  std::string_view owner = repo.substr(0, slash), name = repo.substr(slash + 1);
  if (owner.empty() || name.empty() || name == "." || name == ".." || owner.size() > 39 || name.size() > 100)
    return false;
  for (char c : owner)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

bool isValidAttachmentId(std::string_view id) {
  if (id.empty() || id.size() > 100) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// Example: path 'b/backup.enc.json' and id 'x1' give 'b/anexos/x1.bin', and a path without '/'
// gives 'anexos/x1.bin'. The account store keeps the flat 'anexos_x1.bin'.
std::string attachmentPath(const Target& target, const std::string& id) {
  if (!isValidAttachmentId(id)) throw UserError("Identificador de anexo inválido: " + id + ".");
  if (target.kind == "lorva") return "anexos_" + id + ".bin";
  size_t slash = target.path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.path.substr(0, slash + 1);
  return dir + "anexos/" + id + ".bin";
}

}  // namespace lorva::sync
