// The two backends behind RemoteStore: GitHub, and the account's file store on the maker's server.
#include "engine/core/errors.h"
#include "engine/platform/config.h"
#include "engine/runtime/engine.h"
#include "engine/sync/base64.h"
#include "engine/sync/github.h"
#include "engine/sync/service.h"
#include "engine/sync/storage.h"

namespace lorva::sync {
namespace {

// Backend for the account's file store. Every call goes through accountFileRequest, and an empty
// result is treated as "not found" (a missing document, a missing attachment, or false on delete).
class AccountStore final : public RemoteStore {
 public:
  AccountStore(Engine& engine, Target target) : engine_(engine), target_(std::move(target)) {}

  std::optional<RemoteFile> readDocument() override {
    auto answer = accountFileRequest(engine_, target_.path, "Leitura na nuvem do Lorva");
    if (!answer) return std::nullopt;
    return RemoteFile{json::getString(answer->body, "content"), json::getString(answer->body, "sha")};
  }

  std::string writeDocument(const std::string& content, const std::string& message,
                            const std::optional<std::string>& sha) override {
    // Without a caller sha, the current remote sha is fetched first; a missing file gives "",
    // which is sent as null below.
    std::optional<std::string> previous = sha;
    if (!previous) {
      auto current = readDocument();
      previous = current ? current->sha : "";
    }
    // The document write sends force false with the expected sha, whereas attachment writes send a
    // null sha with force true.
    json::object body{{"content", content}, {"force", false}};
    body["sha"] = previous->empty() ? json::value(nullptr) : json::value(*previous);
    auto answer = accountFileRequest(engine_, target_.path, "Envio à nuvem do Lorva", "PUT", json::value(body));
    std::string newSha = answer ? json::getString(answer->body, "sha") : "";
    // A missing answer and an answer without a sha end in the same error, so a successful return
    // always carries a non-empty sha.
    if (newSha.empty()) throw UserError("Envio à nuvem do Lorva: o servidor respondeu sem os dados esperados.");
    return newSha;
  }

  void writeAttachmentFile(const std::string& path, const std::string& bytes, const std::string&) override {
    // Attachments travel as base64 text in the JSON body; this backend ignores the commit message.
    json::object body{{"content", base64Encode(bytes)}, {"sha", nullptr}, {"force", true}};
    if (!accountFileRequest(engine_, path, "Envio de anexo", "PUT", json::value(body)))
      throw UserError("Envio de anexo: o servidor respondeu 404.");
  }

  std::optional<std::string> readAttachmentFile(const std::string& path) override {
    auto answer = accountFileRequest(engine_, path, "Leitura de anexo");
    if (!answer) return std::nullopt;
    auto bytes = base64Decode(json::getText(answer->body, "content"), true);
    // Undecodable content throws rather than returning nothing, so an empty result still means
    // only that the file is absent.
    if (!bytes) throw UserError("Leitura de anexo: o servidor respondeu com um conteúdo ilegível.");
    return bytes;
  }

  bool deleteFile(const std::string& path, const std::string&) override {
    // True only when the request got an answer; a missing file yields false, not an error.
    return accountFileRequest(engine_, path, "Remoção na nuvem do Lorva", "DELETE").has_value();
  }

 private:
  Engine& engine_;
  Target target_;
};

}  // namespace

// Only kind "lorva" selects the account store; any other kind, including an empty one, goes to
// GitHub at the configured API address.
std::unique_ptr<RemoteStore> openRemote(Engine& engine, const Target& target) {
  if (target.kind == "lorva") return std::make_unique<AccountStore>(engine, target);
  return std::make_unique<GithubStore>(httpOf(engine), engine.config().github, target);
}

}  // namespace lorva::sync
