// The GitHub backend: the REST contents interface of one repository, branch and document path, with a
// fine-grained token. Every call waits on the network: workers only. Failures throw UserError with the
// operation's label ("Leitura no GitHub: …"). The token is sent only to the configured API address:
// files over 1 MB are read again from the contents address with the raw media type, never through the
// download address the answer names.
#pragma once

#include "engine/sync/storage.h"

namespace lorva {
class HttpClient;
}

namespace lorva::sync {

struct RepositoryInfo {
  bool isPrivate = true;
  std::string fullName;
};

class GithubStore final : public RemoteStore {
 public:
  // `apiBase` is the configured GitHub address. Throws UserError when the target's repo is not
  // owner/name or its path has empty, "." or ".." segments.
  GithubStore(HttpClient& http, std::string apiBase, Target target);

  std::optional<RemoteFile> readDocument() override;
  std::string writeDocument(const std::string& content, const std::string& message,
                            const std::optional<std::string>& sha) override;
  void writeAttachmentFile(const std::string& path, const std::string& bytes, const std::string& message) override;
  std::optional<std::string> readAttachmentFile(const std::string& path) override;
  bool deleteFile(const std::string& path, const std::string& message) override;
  // GET of the repository (label "Conexão com o GitHub"), then a document read.
  RepositoryInfo checkRepository();

 private:
  struct Answer;
  Answer request(const std::string& method, const std::string& url, const std::string& accept,
                 const std::optional<json::value>& body, const std::string& label);
  std::string contentsUrl(const std::string& path, bool withRef) const;
  std::optional<std::string> currentSha(const std::string& path, const std::string& label, bool ignoreFailures);
  void checkBranchAfterMissingFile();

  HttpClient& http_;
  std::string base_;
  Target target_;
};

// The "{label}: …" text of a failed GitHub answer.
std::string githubErrorText(const std::string& label, long status, const std::string& body);

}  // namespace lorva::sync
