// A fake of GitHub's REST contents interface on loopback, close to the real one where the engine
// depends on it: base64 content wrapped in 60-character lines, files over 1 MB answered with encoding
// "none" (and a download address on another host), raw bytes for the raw media type, 404 for an empty
// repository, 409 for a stale sha and 422 for a missing one, 401 for an unknown token, 404 for a
// repository the token cannot see, 403 "not accessible" for a token without contents permission, the
// first write creating the default branch. It logs every request and can fail chosen requests.
#pragma once

#include "engine/core/json.h"
#include "engine/sync/base64.h"
#include "tests/support/fake_http.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lorva::testing {

// All state sits under `mutex_`; each public method and each route locks it, and every route
// starts with `admit` before doing its own work.
class FakeGithub {
 public:
  // `token` is what follows "Bearer " in Authorization (empty otherwise), and `message` is the
  // commit message of a JSON body (empty for bodiless requests).
  struct LogEntry {
    std::string method, path, token, accept, message;
  };

  // Routes are registered when `http_` is built, which is the last member built, after the state
  // they use.
  FakeGithub() : http_([this](httplib::Server& s) { routes(s); }) {}

  std::string base() const { return http_.base(); }

  // Replaces any repository of that name, dropping its branches; a repository without branches
  // answers content reads with 404 "This repository is empty."
  void addRepo(const std::string& name, bool isPrivate = true, const std::string& defaultBranch = "main") {
    std::lock_guard lock(mutex_);
    repos_[name] = Repo{isPrivate, defaultBranch, {}};
  }
  // With `contents` false the token still reads repository and branch metadata but gets 403 on
  // every contents route.
  void addToken(const std::string& token, std::set<std::string> repos, bool contents = true) {
    std::lock_guard lock(mutex_);
    tokens_[token] = Token{std::move(repos), contents};
  }
  // `operator[]` creates an empty branch, and the repository entry with its defaults if it was
  // never added.
  void addBranch(const std::string& repo, const std::string& branch) {
    std::lock_guard lock(mutex_);
    repos_[repo].branches[branch];
  }
  // Writes directly, without auth or logging, and gives the file a fresh sha, so any sha a client
  // held for this path becomes stale.
  void putFile(const std::string& repo, const std::string& branch, const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    repos_[repo].branches[branch][path] = File{bytes, nextSha()};
  }
  std::optional<std::string> file(const std::string& repo, const std::string& branch, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto& files = repos_[repo].branches;
    auto b = files.find(branch);
    if (b == files.end()) return std::nullopt;
    auto f = b->second.find(path);
    if (f == b->second.end()) return std::nullopt;
    return f->second.bytes;
  }
  // Paths come back in sorted order, as `std::map` keeps them.
  std::vector<std::string> paths(const std::string& repo, const std::string& branch) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [p, f] : repos_[repo].branches[branch]) out.push_back(p);
    return out;
  }
  // The next request whose method matches and whose path contains `pathPart` answers `status`.
  void failNext(const std::string& method, const std::string& pathPart, int status, const std::string& message) {
    std::lock_guard lock(mutex_);
    // Faults are tried in the order added; the first match answers and is removed, and it fires
    // before the token check.
    faults_.push_back({method, pathPart, status, message});
  }
  // Called for every request before it is answered (with the fake's lock held: the hook must not call
  // the fake back).
  void onRequest(std::function<void(const std::string& method, const std::string& path)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  std::vector<LogEntry> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // Requests that change the repository (PUT, DELETE).
  int writes() {
    std::lock_guard lock(mutex_);
    int n = 0;
    // `admit` logs before faults and auth, so refused writes count too.
    for (const auto& e : log_) n += e.method == "PUT" || e.method == "DELETE";
    return n;
  }

 private:
  struct File {
    std::string bytes, sha;
  };
  struct Repo {
    bool isPrivate = true;
    std::string defaultBranch = "main";
    std::map<std::string, std::map<std::string, File>> branches;
  };
  struct Token {
    std::set<std::string> repos;
    bool contents = true;
  };
  struct Fault {
    std::string method, pathPart;
    int status;
    std::string message;
  };

  // The counter starts at 0, so the first sha is "sha1"; it never repeats across repositories,
  // which is what makes a stale sha detectable.
  std::string nextSha() { return "sha" + std::to_string(++shaCounter_); }

  static void reply(httplib::Response& res, int status, const json::value& body) {
    res.status = status;
    res.set_content(json::stringify(body), "application/json");
  }
  static void message(httplib::Response& res, int status, const std::string& text) {
    reply(res, status, json::object{{"message", text}});
  }

  // Logs the request; answers an injected fault or an auth failure. True when the request may go on.
  bool admit(const httplib::Request& req, httplib::Response& res, const std::string& repo, bool contents) {
    // `rfind(…, 0) == 0` tests for the prefix, and `substr(7)` skips the seven characters of
    // "Bearer ".
    std::string auth = req.get_header_value("Authorization");
    std::string token = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
    std::string commit;
    if (auto body = json::tryParse(req.body)) commit = json::getString(*body, "message");
    log_.push_back({req.method, req.path, token, req.get_header_value("Accept"), commit});
    // The hook runs with `mutex_` held, since every caller of `admit` locks it first.
    if (hook_) hook_(req.method, req.path);
    // Order: log, hook, injected fault, then auth: 401 for an unknown token, the same 404 whether
    // the repository is missing or just not granted, and 403 for contents without permission.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->method == req.method && req.path.find(it->pathPart) != std::string::npos) {
        message(res, it->status, it->message);
        faults_.erase(it);
        return false;
      }
    }
    auto t = tokens_.find(token);
    // The comma expression sends the answer, then yields false.
    if (t == tokens_.end()) return message(res, 401, "Bad credentials"), false;
    if (!repos_.count(repo) || !t->second.repos.count(repo)) return message(res, 404, "Not Found"), false;
    if (contents && !t->second.contents)
      return message(res, 403, "Resource not accessible by personal access token"), false;
    return true;
  }

  // Inline content is base64 in lines of 60 characters, each ending in a newline: 100 bytes give
  // 136 characters, wrapped as 60, 60 and 16.
  json::value describe(const std::string& repo, const std::string& branch, const std::string& path, const File& f) {
    json::object o{{"type", "file"},
                   {"path", path},
                   {"sha", f.sha},
                   {"size", f.bytes.size()},
                   {"download_url", "https://raw.githubusercontent.com/" + repo + "/" + branch + "/" + path}};
    // Exactly 1,000,000 bytes is still sent inline; only larger files get encoding "none" and
    // empty content.
    if (f.bytes.size() > 1000000) {
      o["encoding"] = "none";
      o["content"] = "";
    } else {
      std::string b64 = sync::base64Encode(f.bytes), wrapped;
      for (size_t i = 0; i < b64.size(); i += 60) wrapped += b64.substr(i, 60) + "\n";
      o["encoding"] = "base64";
      o["content"] = wrapped;
    }
    return o;
  }

  void routes(httplib::Server& s) {
    // Reads metadata with `contents` false. The size is in KB rounded up: 0 bytes gives 0, 1 or
    // 1024 give 1, 1025 gives 2.
    s.Get(R"(/repos/([^/]+/[^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::string repo = req.matches[1];
      if (!admit(req, res, repo, false)) return;
      const Repo& r = repos_[repo];
      size_t size = 0;
      for (const auto& [b, files] : r.branches)
        for (const auto& [p, f] : files) size += f.bytes.size();
      reply(res, 200,
            json::object{{"full_name", repo},
                         {"private", r.isPrivate},
                         {"size", (size + 1023) / 1024},
                         {"default_branch", r.defaultBranch}});
    });
    s.Get(R"(/repos/([^/]+/[^/]+)/branches/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::string repo = req.matches[1], branch = req.matches[2];
      if (!admit(req, res, repo, false)) return;
      if (!repos_[repo].branches.count(branch)) return message(res, 404, "Branch not found");
      reply(res, 200, json::object{{"name", branch}});
    });
    s.Get(R"(/repos/([^/]+/[^/]+)/contents/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::string repo = req.matches[1], path = req.matches[2];
      if (!admit(req, res, repo, true)) return;
      Repo& r = repos_[repo];
      if (r.branches.empty()) return message(res, 404, "This repository is empty.");
      // Without a `ref` parameter the default branch is read.
      std::string branch = req.has_param("ref") ? req.get_param_value("ref") : r.defaultBranch;
      auto b = r.branches.find(branch);
      if (b == r.branches.end()) return message(res, 404, "No commit found for the ref " + branch);
      auto f = b->second.find(path);
      if (f == b->second.end()) return message(res, 404, "Not Found");
      // Only this exact Accept value gets raw bytes, and at any size, unlike the inline limit in
      // `describe`.
      if (req.get_header_value("Accept") == "application/vnd.github.raw") {
        res.status = 200;
        res.set_content(f->second.bytes, "application/octet-stream");
        return;
      }
      reply(res, 200, describe(repo, branch, path, f->second));
    });
    s.Put(R"(/repos/([^/]+/[^/]+)/contents/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::string repo = req.matches[1], path = req.matches[2];
      if (!admit(req, res, repo, true)) return;
      auto body = json::tryParse(req.body);
      // A body that is not JSON, or has no commit message, is refused before its content is looked
      // at.
      if (!body || !json::hasText(*body, "message")) return message(res, 422, "Invalid request.");
      auto bytes = sync::base64Decode(json::getText(*body, "content"));
      if (!bytes) return message(res, 422, "content is not valid Base64");
      Repo& r = repos_[repo];
      std::string branch = json::getString(*body, "branch", r.defaultBranch);
      // A missing branch is accepted only as the default branch of a repository with no branches
      // yet.
      if (!r.branches.count(branch)) {
        if (!r.branches.empty() || branch != r.defaultBranch)
          return message(res, 404, "Branch " + branch + " not found");
        r.branches[branch];  // the first commit of an empty repository creates its default branch
      }
      auto& files = r.branches[branch];
      auto f = files.find(path);
      std::string sha = json::getString(*body, "sha");
      // An existing file needs its current sha: none gives 422, a different one 409. A new file
      // given any sha also gets 409.
      if (f != files.end() && sha.empty()) return message(res, 422, "Invalid request.\n\n\"sha\" wasn't supplied.");
      if ((f != files.end() && sha != f->second.sha) || (f == files.end() && !sha.empty()))
        return message(res, 409, path + " does not match " + sha);
      File nf{*bytes, nextSha()};
      // 201 for a new path, 200 for a replaced one; the reply carries the new sha for the next
      // write.
      bool created = f == files.end();
      files[path] = nf;
      reply(res, created ? 201 : 200,
            json::object{{"content", json::object{{"path", path}, {"sha", nf.sha}}},
                         {"commit", json::object{{"message", json::getString(*body, "message")}}}});
    });
    s.Delete(R"(/repos/([^/]+/[^/]+)/contents/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      std::string repo = req.matches[1], path = req.matches[2];
      if (!admit(req, res, repo, true)) return;
      // A body that is not JSON is treated as empty, so it falls to the 404 or the missing-sha 422
      // below.
      auto body = json::tryParse(req.body).value_or(json::object{});
      Repo& r = repos_[repo];
      auto& files = r.branches[json::getString(body, "branch", r.defaultBranch)];
      auto f = files.find(path);
      // Unlike PUT, a missing file is answered 404 before the sha is looked at.
      if (f == files.end()) return message(res, 404, "Not Found");
      std::string sha = json::getString(body, "sha");
      if (sha.empty()) return message(res, 422, "Invalid request.\n\n\"sha\" wasn't supplied.");
      if (sha != f->second.sha) return message(res, 409, path + " does not match " + sha);
      files.erase(f);
      reply(res, 200, json::object{{"commit", json::object{{"message", json::getString(body, "message")}}}});
    });
  }

  // Guards every field below except `http_`.
  std::mutex mutex_;
  std::map<std::string, Repo> repos_;
  std::map<std::string, Token> tokens_;
  std::vector<LogEntry> log_;
  // A deque, so faults are matched oldest first and can be removed from any position.
  std::deque<Fault> faults_;
  std::function<void(const std::string&, const std::string&)> hook_;
  int shaCounter_ = 0;
  FakeHttp http_;  // last: it stops serving before the state above goes away
};

}  // namespace lorva::testing
