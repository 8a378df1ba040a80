/*
 * Sends the program's calls to the configured server and turns each failure into a ServiceError
 * with Portuguese text, status, body and, for account calls, a code. The three request functions
 * follow one path: strip the server address, refuse an empty one with the demo message, read
 * tokens through the store thread, and hand the request to sendJson, which sends it on the
 * engine's shared HttpClient. Device calls demand a JSON answer. Account calls accept an
 * unreadable body as an empty object and pick their text through accountMessage, from the answer's
 * error code or status.
 */
#include "engine/sync/service.h"

#include "engine/platform/clock.h"
#include "engine/platform/http.h"
#include "engine/platform/secrets.h"
#include "engine/platform/url.h"
#include "engine/runtime/engine.h"
#include "engine/sync/base64.h"
#include "engine/sync/envelope.h"

#include <ctime>
#include <map>

namespace lorva::sync {
namespace {

// Used both for a 2xx answer that is not JSON and by checkRequired when a required field is absent
// or null.
constexpr const char* kMalformedAnswer = "O servidor respondeu sem os dados esperados.";

struct Network {
  explicit Network(Engine& engine) : http(engine.config()) {}
  HttpClient http;
};

// Trailing slashes are removed so that base + path, where the path starts with '/', never joins as
// '//'. An empty result tells callers that no server is configured.
std::string serverBase(Engine& engine) {
  std::string base = engine.config().server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Paths are the program's own, but operations pass them through: refuse anything but a plain path.
void checkPath(const std::string& path) {
  // Example: '/account' passes; '/' fails the size check, '/a/../b' the '..' check and '/a//b' the
  // '//' check. '/a b' fails the loop below, which also rejects control bytes, DEL, '#' and
  // backslash.
  bool ok =
      path.size() > 1 && path[0] == '/' && path.find("..") == std::string::npos && path.find("//") == std::string::npos;
  for (char c : path)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '#' || c == '\\' || c == 0x7f) ok = false;
  if (!ok) throw UserError("Endereço de serviço inválido: " + path + ".", "path");
}

std::optional<std::string> secret(Engine& engine, const char* name) {
  return engine.onStore([&] { return engine.secrets().get(name); });
}

// An empty `require` always passes, and a field that is present but JSON null counts as missing.
void checkRequired(const json::value& answer, const std::vector<std::string>& require) {
  for (const auto& name : require) {
    const json::value* v = json::field(answer, name);
    if (!v || v->is_null()) throw ServiceError(kMalformedAnswer);
  }
}

// Makes 'code_expired', 'code-expired' and 'code expired' the same key of the message table;
// numeric codes such as '503' come back unchanged.
std::string normalisedCode(std::string code) {
  for (char& c : code)
    if (c == '_' || c == '-') c = ' ';
  return code;
}

// An unreadable time gives an empty string, which accountMessage takes as the cue for its fixed
// fifteen-minute text. 'HH:MM' plus terminator needs six bytes, within the buffer for two-digit
// fields.
std::string localHourMinute(const std::string& iso) {
  auto ms = parseLocalTime(iso);
  if (!ms) return "";
  std::time_t t = static_cast<std::time_t>(*ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

// Each request carries Cache-Control: no-store; Content-Type and the serialised body are added
// only with a body. A NetworkError is not caught here, so each caller maps it to its own message.
HttpResponse sendJson(Engine& engine, const std::string& method, const std::string& url,
                      std::vector<std::pair<std::string, std::string>> headers,
                      const std::optional<json::value>& body) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  request.headers = std::move(headers);
  request.headers.emplace_back("Cache-Control", "no-store");
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = json::stringify(*body);
  }
  return httpOf(engine).send(request);
}

}  // namespace

HttpClient& httpOf(Engine& engine) { return engine.component<Network>().http; }

// An empty stored token counts as missing and is replaced. The read, the generation and the write
// run inside one store-thread task.
std::string deviceToken(Engine& engine) {
  return engine.onStore([&] {
    auto existing = engine.secrets().get("server-token");
    if (existing && !existing->empty()) return *existing;
    std::string token = base64UrlEncode(randomBytes(32));
    engine.secrets().set("server-token", token);
    return token;
  });
}

json::value deviceRequest(Engine& engine, const std::string& path, const DeviceOptions& options) {
  checkPath(path);
  std::string base = serverBase(engine);
  // Checked before deviceToken is called, so a build without a server never generates a device
  // token.
  if (base.empty()) throw ServiceError(kDemoVersion);
  std::vector<std::pair<std::string, std::string>> headers;
  if (options.authenticated) headers.emplace_back("Authorization", "Bearer " + deviceToken(engine));
  // Device calls always declare JSON, with or without a body.
  if (!options.body) headers.emplace_back("Content-Type", "application/json");
  HttpResponse answer;
  try {
    answer = sendJson(engine, options.method, base + path, std::move(headers), options.body);
  } catch (const NetworkError&) {
    throw ServiceError("Não consegui falar com o servidor. Confira o endereço e a internet.");
  }
  // 401 is tested before the general failure so that a refused token gets its own text; both keep
  // status and body.
  if (answer.status == 401) throw ServiceError("Token do servidor recusado.", 401, answer.body);
  if (!answer.ok())
    throw ServiceError("O servidor respondeu " + std::to_string(answer.status) + ".", answer.status, answer.body);
  auto parsed = json::tryParse(answer.body);
  if (!parsed) throw ServiceError(kMalformedAnswer, answer.status, answer.body);
  checkRequired(*parsed, options.require);
  return std::move(*parsed);
}

// The table is built on the first call. 'locked' is handled before the lookup because its text
// depends on `until`. A code the table lacks falls back to the status: code '502' with status 502
// gives 'O servidor respondeu 502.'.
std::string accountMessage(const std::string& rawCode, const std::string& until, long status) {
  static const std::map<std::string, std::string> messages = {
      {"wrong", "E-mail ou senha não conferem. Depois de 5 tentativas, a conta espera 15 minutos."},
      {"exists", "Já existe uma conta com esse e-mail. Entre com a senha."},
      {"too many", "Muitos cadastros feitos desta rede hoje. Tente de novo amanhã."},
      {"unauthorized", "A sessão da conta expirou. Entre de novo."},
      {"accounts not configured", "As contas ainda não estão ativas no servidor do Lorva."},
      {"invalid", "Confira os dados e tente de novo."},
      {"server", "O servidor do Lorva teve um erro. Tente de novo em instantes."},
      {"offline",
       "Não deu para falar com o servidor. Confira a internet e tente de novo. O que já está neste aparelho "
       "continua disponível."},
      {"setup", kDemoVersion},
      {"bad code", "Código errado. Confira o e-mail e tente de novo."},
      {"code expired", "O código venceu. Peça um novo."},
      {"code tries", "Muitas tentativas erradas. Peça um código novo."},
      {"code limit", "Você pediu muitos códigos. Espere uma hora e tente de novo."},
  };
  std::string code = normalisedCode(rawCode);
  if (code == "locked") {
    std::string hm = localHourMinute(until);
    return hm.empty() ? "Muitas tentativas erradas. Tente de novo daqui a 15 minutos."
                      : "Muitas tentativas erradas. Tente de novo às " + hm + ".";
  }
  auto it = messages.find(code);
  if (it != messages.end()) return it->second;
  return "O servidor respondeu " + std::to_string(status) + ".";
}

json::value accountRequest(Engine& engine, const std::string& path, const std::optional<json::value>& body,
                           const std::string& method, bool authenticated, const std::vector<std::string>& require) {
  checkPath(path);
  std::string base = serverBase(engine);
  if (base.empty()) throw ServiceError(kDemoVersion, 0, {}, "setup");
  std::vector<std::pair<std::string, std::string>> headers;
  if (authenticated) {
    auto token = secret(engine, "account-token");
    // A missing or empty token fails before any network call, with status 0 and code
    // 'unauthorized'.
    if (!token || token->empty()) throw ServiceError(accountMessage("unauthorized", "", 401), 0, {}, "unauthorized");
    headers.emplace_back("Authorization", "Account " + *token);
  }
  HttpResponse answer;
  try {
    answer = sendJson(engine, method, base + path, std::move(headers), body);
  } catch (const NetworkError&) {
    throw ServiceError(accountMessage("offline", "", 0), 0, {}, "offline");
  }
  // An unreadable body becomes an empty object, so the lookup below finds no error code and the
  // status stands in.
  json::value parsed = json::tryParse(answer.body).value_or(json::object{});
  if (!answer.ok()) {
    // Example: a 429 with {"error":"too_many"} normalises to 'too many' and gets that message; an
    // HTML 502 page has no error field, so the code becomes '502' and the text the status one.
    std::string code = json::getString(parsed, "error");
    if (code.empty()) code = std::to_string(answer.status);
    throw ServiceError(accountMessage(code, json::getString(parsed, "until"), answer.status), answer.status,
                       answer.body, normalisedCode(code));
  }
  // When nothing is required, a non-object answer passes, including the empty object that stands
  // for an unreadable 2xx body.
  if (!json::isPlainObject(parsed) && !require.empty())
    throw ServiceError(kMalformedAnswer, answer.status, answer.body);
  checkRequired(parsed, require);
  return parsed;
}

std::optional<FileAnswer> accountFileRequest(Engine& engine, const std::string& name, const std::string& label,
                                             const std::string& method, const std::optional<json::value>& body) {
  // There is no checkPath here: the name is URI-encoded into a single segment under
  // /account/files/.
  std::string base = serverBase(engine);
  if (base.empty()) throw ServiceError(kDemoVersion, 0, {}, "setup");
  auto expired = [&] {
    return label + ": a sessão da conta expirou. Entre de novo em Ajustes › Conta e armazenamento.";
  };
  auto token = secret(engine, "account-token");
  if (!token || token->empty()) throw ServiceError(expired(), 0, {}, "unauthorized");
  HttpResponse answer;
  try {
    answer = sendJson(engine, method, base + "/account/files/" + encodeUriComponent(name),
                      {{"Authorization", "Account " + *token}}, body);
  } catch (const NetworkError&) {
    throw ServiceError(label + ": não deu para falar com o servidor do Lorva. Confira a internet.", 0, {}, "offline");
  }
  // 404 is answered before any parsing: the file is absent, not an error.
  if (answer.status == 404) return std::nullopt;
  json::value parsed = json::tryParse(answer.body).value_or(json::object{});
  if (answer.ok()) return FileAnswer{answer.status, std::move(parsed)};
  // 401 and 409 take precedence over the body's code, and 'unverified' and 'quota' over 413 and
  // 503. Example: a 403 with error 'quota' gets the quota text. The attached code is the
  // normalised one and may be empty.
  std::string code = normalisedCode(json::getString(parsed, "error"));
  std::string message;
  if (answer.status == 401) message = expired();
  else if (answer.status == 409)
    message = label +
              ": a nuvem mudou enquanto este aparelho enviava. Sincronize de novo para não perder as "
              "alterações do outro aparelho.";
  else if (code == "unverified")
    message = label + ": confirme o seu e-mail em Ajustes › Conta e armazenamento para começar a sincronizar.";
  else if (code == "quota") message = label + ": o espaço da conta acabou. Apague anexos antigos ou use o GitHub.";
  else if (answer.status == 413) message = label + ": o arquivo passou do tamanho permitido.";
  else if (answer.status == 503) message = label + ": o servidor está ocupado. Tente de novo em instantes.";
  else message = label + ": o servidor respondeu " + std::to_string(answer.status) + ".";
  throw ServiceError(message, answer.status, answer.body, code);
}

}  // namespace lorva::sync
