/*
 * Reads, writes and deletes files in one repository branch through the GitHub contents API,
 * turning every HTTP or network failure into a UserError with Portuguese text. Every call goes
 * through request, which adds the bearer token and version headers. request returns the status and
 * body instead of throwing on error statuses, so each method decides which statuses are normal for
 * it. Writes and deletes need the file's current sha, which comes from the caller, readDocument or
 * currentSha. The sha returned by writeDocument lets the next write skip that lookup.
 */
#include "engine/sync/github.h"

#include "engine/core/errors.h"
#include "engine/platform/http.h"
#include "engine/platform/url.h"
#include "engine/sync/base64.h"

#include <algorithm>
#include <cctype>

namespace lorva::sync {
namespace {

constexpr const char* kJson = "application/vnd.github+json";
constexpr const char* kRaw = "application/vnd.github.raw";
constexpr const char* kConflict =
    "Envio ao GitHub: a nuvem mudou enquanto este aparelho enviava. Sincronize de novo para não perder as "
    "alterações do outro aparelho.";

// Reason phrases, used only when the response body carries no message.
std::string statusText(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "HTTP " + std::to_string(status);
  }
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Each segment is percent-encoded on its own and the slashes are kept, so "docs/a b.json" keeps
// its folder. Empty, "." and ".." segments throw, which rejects "a//b" and a trailing slash.
std::string encodedPath(const std::string& path) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..")
      throw UserError("Caminho do arquivo inválido: " + path + ".");
    if (!out.empty()) out += '/';
    out += encodeUriComponent(segment);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

}  // namespace

struct GithubStore::Answer {
  long status;
  std::string body;
  bool ok() const { return status >= 200 && status < 300; }
  // An empty or unparseable body reads as an empty object, so later lookups return their defaults
  // instead of failing.
  json::value json() const { return json::tryParse(body).value_or(json::object{}); }
};

std::string githubErrorText(const std::string& label, long status, const std::string& body) {
  std::string message = json::getString(json::tryParse(body).value_or(json::object{}), "message");
  if (message.empty()) message = statusText(status);
  // 401 and 404 get fixed texts whatever GitHub said. A 403 is singled out only when its message
  // contains "not accessible", in any letter case.
  if (status == 401) return label + ": token inválido ou expirado.";
  if (status == 404) return label + ": repositório, branch ou arquivo não encontrado (ou o token não tem acesso).";
  if (status == 403 && lower(message).find("not accessible") != std::string::npos)
    return label +
           ": o token não tem permissão nos arquivos. No GitHub, edite o token e dê \"Contents: Read and "
           "write\" para este repositório.";
  return label + ": " + message;
}

GithubStore::GithubStore(HttpClient& http, std::string apiBase, Target target)
    : http_(http), base_(std::move(apiBase)), target_(std::move(target)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  if (!isValidRepo(target_.repo)) throw UserError("Informe o repositório no formato usuario/repositorio.");
  // Called only to validate the path up front; the encoded result is thrown away.
  encodedPath(target_.path);
  if (target_.branch.empty()) target_.branch = "main";
}

GithubStore::Answer GithubStore::request(const std::string& method, const std::string& url, const std::string& accept,
                                         const std::optional<json::value>& body, const std::string& label) {
  HttpRequest r;
  r.method = method;
  r.url = url;
  r.headers = {{"Authorization", "Bearer " + target_.token},
               {"Accept", accept},
               {"X-GitHub-Api-Version", "2022-11-28"},
               {"Cache-Control", "no-cache"}};
  if (body) {
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = json::stringify(*body);
  }
  // Only transport failures throw here. An HTTP error status comes back as an Answer for the
  // caller to judge.
  try {
    HttpResponse answer = http_.send(r);
    return {answer.status, std::move(answer.body)};
  } catch (const NetworkError&) {
    throw UserError(label + ": não foi possível falar com o GitHub. Confira a internet.");
  }
}

std::string GithubStore::contentsUrl(const std::string& path, bool withRef) const {
  std::string url = base_ + "/repos/" + target_.repo + "/contents/" + encodedPath(path);
  // Only reads add the ref parameter; writes and deletes name the branch in their JSON body
  // instead.
  if (withRef) url += "?ref=" + encodeUriComponent(target_.branch);
  return url;
}

void GithubStore::checkBranchAfterMissingFile() {
  const std::string label = "Leitura no GitHub";
  Answer branch = request("GET", base_ + "/repos/" + target_.repo + "/branches/" + encodeUriComponent(target_.branch),
                          kJson, {}, label);
  // The branch exists, so the earlier 404 just means the file is missing.
  if (branch.ok()) return;
  Answer repo = request("GET", base_ + "/repos/" + target_.repo, kJson, {}, label);
  if (!repo.ok()) throw UserError(githubErrorText(label, repo.status, repo.body));
  json::value info = repo.json();
  std::string defaultBranch = json::getString(info, "default_branch", "main");
  // A missing branch is tolerated only in an empty repository (size 0) whose default branch is the
  // target. In that case the caller treats it as a missing file; otherwise the branch is reported
  // as missing.
  if (json::getNumber(info, "size", 0) != 0 || defaultBranch != target_.branch)
    throw UserError(label + ": a branch \"" + target_.branch + "\" não existe nesse repositório.");
}

std::optional<RemoteFile> GithubStore::readDocument() {
  const std::string label = "Leitura no GitHub";
  Answer answer = request("GET", contentsUrl(target_.path, true), kJson, {}, label);
  if (answer.status == 404) {
    checkBranchAfterMissingFile();
    return std::nullopt;
  }
  if (!answer.ok()) throw UserError(githubErrorText(label, answer.status, answer.body));
  auto parsed = json::tryParse(answer.body);
  if (!parsed || !json::isPlainObject(*parsed) || !json::hasText(*parsed, "sha"))
    throw UserError(label + ": o GitHub respondeu sem os dados do arquivo.");
  RemoteFile file{"", json::getString(*parsed, "sha")};
  // Inline content is base64 split over lines, so whitespace is skipped when decoding. With
  // neither inline content nor a download_url, the file comes back with empty content and its sha.
  if (json::getText(*parsed, "encoding") == "base64" && json::field(*parsed, "content")) {
    auto bytes = base64Decode(json::getText(*parsed, "content"), true);
    if (!bytes) throw UserError(label + ": o GitHub respondeu com um conteúdo ilegível.");
    file.content = std::move(*bytes);
  } else if (json::hasText(*parsed, "download_url")) {
    // Larger files come without content: read them again, as raw bytes, from the same API address.
    Answer raw = request("GET", contentsUrl(target_.path, true), kRaw, {}, label);
    if (!raw.ok()) throw UserError(githubErrorText(label, raw.status, raw.body));
    file.content = std::move(raw.body);
  }
  return file;
}

std::optional<std::string> GithubStore::currentSha(const std::string& path, const std::string& label,
                                                   bool ignoreFailures) {
  Answer answer = request("GET", contentsUrl(path, true), kJson, {}, label);
  if (answer.status == 404) return std::nullopt;
  if (!answer.ok()) {
    // With ignoreFailures set, an error status or a reply without a sha yields nothing, the same
    // as a missing file.
    if (ignoreFailures) return std::nullopt;
    throw UserError(githubErrorText(label, answer.status, answer.body));
  }
  std::string sha = json::getString(answer.json(), "sha");
  if (sha.empty() && !ignoreFailures) throw UserError(label + ": o GitHub respondeu sem os dados do arquivo.");
  if (sha.empty()) return std::nullopt;
  return sha;
}

std::string GithubStore::writeDocument(const std::string& content, const std::string& message,
                                       const std::optional<std::string>& sha) {
  const std::string label = "Envio ao GitHub";
  std::optional<std::string> previous = sha;
  // Without a known sha the current one is read first. A missing file gives an empty sha, which
  // keeps sha out of the body so the PUT creates the file.
  if (!previous) {
    auto current = readDocument();
    previous = current ? current->sha : "";
  }
  json::object body{{"message", message}, {"content", base64Encode(content)}, {"branch", target_.branch}};
  if (!previous->empty()) body["sha"] = *previous;
  Answer answer = request("PUT", contentsUrl(target_.path, false), kJson, json::value(body), label);
  // Both statuses get the fixed "sync again" message instead of GitHub's own text.
  if (answer.status == 409 || answer.status == 422) throw UserError(kConflict);
  if (!answer.ok()) throw UserError(githubErrorText(label, answer.status, answer.body));
  std::string newSha = json::getString(json::getObject(answer.json(), "content"), "sha");
  if (newSha.empty()) throw UserError(label + ": o GitHub respondeu sem os dados do arquivo.");
  return newSha;
}

void GithubStore::writeAttachmentFile(const std::string& path, const std::string& bytes, const std::string& message) {
  const std::string label = "Envio de anexo";
  // Lookup failures are ignored, so when the sha is unknown the write is sent without one.
  auto sha = currentSha(path, label, true);
  json::object body{{"message", message}, {"content", base64Encode(bytes)}, {"branch", target_.branch}};
  if (sha) body["sha"] = *sha;
  Answer answer = request("PUT", contentsUrl(path, false), kJson, json::value(body), label);
  if (!answer.ok()) throw UserError(githubErrorText(label, answer.status, answer.body));
}

std::optional<std::string> GithubStore::readAttachmentFile(const std::string& path) {
  const std::string label = "Leitura de anexo";
  Answer answer = request("GET", contentsUrl(path, true), kRaw, {}, label);
  if (answer.status == 404) return std::nullopt;
  if (!answer.ok()) throw UserError(githubErrorText(label, answer.status, answer.body));
  return std::move(answer.body);
}

bool GithubStore::deleteFile(const std::string& path, const std::string& message) {
  const std::string label = "Remoção de anexo";
  // Only a missing file means there is nothing to delete; any other failure is reported.
  auto sha = currentSha(path, label, false);
  if (!sha) return false;
  json::object body{{"message", message}, {"sha", *sha}, {"branch", target_.branch}};
  Answer answer = request("DELETE", contentsUrl(path, false), kJson, json::value(body), label);
  // A 404 here, after the sha was found, also counts as nothing deleted.
  if (answer.status == 404) return false;
  if (!answer.ok()) throw UserError(githubErrorText(label, answer.status, answer.body));
  return true;
}

RepositoryInfo GithubStore::checkRepository() {
  const std::string label = "Conexão com o GitHub";
  Answer answer = request("GET", base_ + "/repos/" + target_.repo, kJson, {}, label);
  if (!answer.ok()) throw UserError(githubErrorText(label, answer.status, answer.body));
  json::value info = answer.json();
  // Reads the document as well, so branch and file errors surface during the connection check; the
  // content itself is discarded.
  readDocument();
  // A missing private flag counts as private, and a missing full_name falls back to the configured
  // repo.
  return {json::getBool(info, "private", true), json::getString(info, "full_name", target_.repo)};
}

}  // namespace lorva::sync
