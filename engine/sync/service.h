// Calls to the maker's server: device requests (device token), account requests (account token) and
// the account's file store. Every function blocks on the network: call them from a worker or an
// operation registered off the store thread, never on the store thread itself (they reach the secrets
// through Engine::onStore). Failures throw ServiceError with the final Portuguese text.
#pragma once

#include "engine/core/errors.h"
#include "engine/core/json.h"

#include <optional>
#include <string>
#include <vector>

namespace lorva {
class Engine;
class HttpClient;
}  // namespace lorva

namespace lorva::sync {

struct ServiceError : UserError {
  ServiceError(const std::string& message, long status = 0, std::string body = {}, std::string code = {})
      : UserError(message), status(status), body(std::move(body)), code(std::move(code)) {}
  long status;       // 0 when no answer came
  std::string body;  // the answer's body, for callers that read more of it
  std::string code;  // the account error code ("offline", "unauthorized", …), when there is one
};

inline constexpr const char* kDemoVersion = "A conta não funciona na versão de demonstração.";

// The engine's HTTP client, built from its config. Any thread.
HttpClient& httpOf(Engine& engine);

// The device token ("server-token"): 32 random bytes in base64url without padding (43 characters),
// created and stored on first need. Any thread (reaches the secrets on the store thread).
std::string deviceToken(Engine& engine);

struct DeviceOptions {
  std::string method = "GET";
  std::optional<json::value> body;   // sent as JSON
  bool authenticated = true;         // false for /vapid
  std::vector<std::string> require;  // fields a successful answer must have
};
// `path` (starting with "/") on the server with "Authorization: Bearer {device token}". Returns the parsed
// JSON answer. Fails with "Não consegui falar com o servidor. Confira o endereço e a internet." (no answer),
// "Token do servidor recusado." (401), "O servidor respondeu {status}." (other failures; status and body
// attached), kDemoVersion without a server address, and the malformed-answer text when a 2xx answer is
// not JSON or lacks a required field.
json::value deviceRequest(Engine& engine, const std::string& path, const DeviceOptions& options);

// `path` on the server; JSON body when given; "Authorization: Account {token}" when `authenticated`
// (no token: fails as `unauthorized` without calling). Returns the answer's JSON (an empty object when
// unreadable); `require` lists fields a successful answer must have. An error answer's `error` code,
// else its status, selects the account message.
json::value accountRequest(Engine& engine, const std::string& path, const std::optional<json::value>& body,
                           const std::string& method = "POST", bool authenticated = false,
                           const std::vector<std::string>& require = {});
// The account message of an error code ("wrong", "locked", "offline", …; spaces, "_" and "-" alike);
// `until` is the ISO time of a lock-out; `status` fills "O servidor respondeu {status}.".
std::string accountMessage(const std::string& code, const std::string& until, long status);

struct FileAnswer {
  long status = 0;
  json::value body;  // the parsed answer (an empty object when unreadable)
};
// `/account/files/{name}` (name URI-encoded) with the account token. Returns nothing on 404 (the file
// does not exist). Other failures carry `label` as prefix (messages of the account store).
std::optional<FileAnswer> accountFileRequest(Engine& engine, const std::string& name, const std::string& label,
                                             const std::string& method = "GET",
                                             const std::optional<json::value>& body = std::nullopt);

}  // namespace lorva::sync
