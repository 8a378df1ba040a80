/*
 * Decides each request in two stages: admit looks only at the head and returns a refusal or
 * nothing, and respond builds the answer once the whole body has been read. answerBytes drives
 * both over one connection's buffered bytes. It parses each head with parseRequestHead, takes the
 * body by Content-Length and appends the serialized answers in order. The helpers pick an embedded
 * file, a JSON 404, or the HTML page for a refused browser request.
 */
#include "server/request_handler.h"

#include "server/attachment_file.h"
#include "server/pages.h"
#include "server/web_files.h"

#include <iostream>

namespace lorva::server {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr std::string_view kCallPrefix = "/api/call/";
constexpr std::size_t kMaxOperationName = 128;

bool isApiPath(std::string_view path) { return path.starts_with("/api/"); }

// Accepts 1 to 128 ASCII letters, digits, '.', '_' or '-'. So "/api/call/" with nothing after it,
// or a name holding '/' or '%', becomes a 404 before any call runs.
bool isOperationName(std::string_view name) {
  if (name.empty() || name.size() > kMaxOperationName) return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A browser that opened "/" without the launch address gets a page that says what to do.
HttpResponse refusal(int status, std::string_view message, bool asJson) {
  // API paths get JSON; every other path gets the fixed HTML page, which does not include
  // `message`.
  if (asJson) return jsonError(status, message);
  HttpResponse page;
  page.status = status;
  page.headers.emplace_back("Content-Type", kHtml);
  page.body = openFullAddressPage();
  return page;
}

HttpResponse notFound() { return jsonError(404, "Endereço não encontrado."); }

HttpResponse webFile(std::string_view path) {
  // Paths under /api/ never fall back to an embedded file, so an unknown API path answers 404 even
  // if a file of that name existed.
  const WebFile* file = isApiPath(path) ? nullptr : findWebFile(path);
  if (!file) return notFound();
  HttpResponse response;
  response.body = decompress(*file);
  response.headers.emplace_back("Content-Type", file->contentType);
  // Only index.html gets a nonce. Each response draws a new one and puts the same value in the
  // policy header and in the page, so the two must always be set together.
  if (std::string_view(file->path) == "/index.html") {
    std::string nonce = freshNonce();
    response.headers.emplace_back("Content-Security-Policy", contentSecurityPolicy(nonce));
    response.body = withNonce(std::move(response.body), nonce);
  }
  return response;
}

}  // namespace

RequestHandler::RequestHandler(const AccessGate& gate, CallFunction call) : gate_(gate), call_(std::move(call)) {}

// The order of checks matters. Host and Origin come first, so even the launch address is refused
// from a foreign origin. The token comes before credentials, because a browser opening the launch
// address has no cookie yet. Method and size are checked only for authorised clients.
std::optional<HttpResponse> RequestHandler::admit(const HttpRequest& head) const {
  std::optional<HttpResponse> answer;
  auto origin = head.header("origin");
  if (!gate_.hostAllowed(head.header("host").value_or("")) || !gate_.originAllowed(origin)) {
    answer = jsonError(403, "Origem recusada.");
  } else if (head.method == "GET" && head.path == "/" && gate_.secretMatches(head.queryValue("token").value_or(""))) {
    answer.emplace();
    answer->status = 303;
    answer->headers = {{"Set-Cookie", gate_.sessionCookie()}, {"Location", "/"}};
  } else if (!gate_.authorised(head.header("authorization").value_or(""), head.header("cookie").value_or(""))) {
    answer = refusal(401, "Acesso não autorizado.", isApiPath(head.path));
  } else if (head.method != "GET" && head.method != "POST") {
    answer = jsonError(405, "Método não permitido.");
    answer->headers.emplace_back("Allow", "GET, POST");
  } else if (head.contentLength > kMaxBodyBytes) {
    answer = jsonError(413, "A requisição é grande demais.");
  }
  // A refusal leaves any announced body unread on the socket, so the connection must close. For
  // example, a 401 to a POST with Content-Length 10 sets close, while a 303 to a bodyless
  // keep-alive GET leaves the connection open.
  if (answer) answer->close = answer->close || head.contentLength > 0 || !head.keepAlive;
  return answer;
}

// Routes by method and path prefix. An exception from the call, the attachment or decompression
// becomes a 500, logged to stderr with only the method and path.
HttpResponse RequestHandler::respond(const HttpRequest& request) const {
  HttpResponse response;
  try {
    if (request.method == "POST" && request.path.starts_with(kCallPrefix)) {
      std::string_view op = std::string_view(request.path).substr(kCallPrefix.size());
      if (!isOperationName(op)) {
        response = notFound();
      } else {
        Reply reply = runCall(call_, op, request.body);
        response = jsonResponse(reply.status, std::move(reply.body));
      }
    } else if (request.method == "GET" && request.path.starts_with(kFilesPrefix)) {
      response = attachmentFile(call_, std::string_view(request.path).substr(kFilesPrefix.size()));
    } else if (request.method == "GET" && request.path == "/api/events") {
      // Only the head is answered here: the status stays 200, the body stays empty, and the caller
      // feeds the stream.
      response.eventStream = true;
    } else if (request.method == "GET") {
      response = webFile(request.path);
    } else {
      response = notFound();
    }
  } catch (...) {
    std::cerr << "lorva serve: erro interno ao responder a " << request.method << ' ' << request.path << '\n';
    response = jsonError(500, "Erro interno.");
  }
  // Keeps a close set by an earlier step and adds one when the client did not ask to keep the
  // connection alive.
  response.close = response.close || !request.keepAlive;
  return response;
}

// Each loop iteration handles one pipelined request. `bytes` shrinks by the head and then by the
// body, so the next head starts where the last body ended.
std::string answerBytes(const RequestHandler& handler, std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    HttpRequest request;
    HeadResult head = parseRequestHead(bytes, request);
    if (head.state == HeadParse::Incomplete) break;
    if (head.state == HeadParse::Invalid) {
      out += serialize(head.refusal);
      break;
    }
    bytes.remove_prefix(head.headBytes);
    if (auto refused = handler.admit(request)) {
      out += serialize(*refused);
      // A refusal that keeps the connection open had no body, because admit closes whenever
      // contentLength is above 0. So the next head follows directly.
      if (refused->close) break;
      continue;
    }
    // This is written before the body is checked, because a waiting client sends the body only
    // after this line.
    if (request.expectsContinue && request.contentLength > 0) out += "HTTP/1.1 100 Continue\r\n\r\n";
    // For example, Content-Length 20 with only 12 bytes left stops here, and this request gets no
    // answer.
    if (bytes.size() < request.contentLength) break;
    request.body = bytes.substr(0, request.contentLength);
    bytes.remove_prefix(request.contentLength);
    HttpResponse response = handler.respond(request);
    out += serialize(response);
    // An event stream's body never ends, so no later request on this connection can be answered.
    if (response.close || response.eventStream) break;
  }
  return out;
}

}  // namespace lorva::server
