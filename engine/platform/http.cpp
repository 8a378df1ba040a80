/*
 * Sends one HTTP request through a libcurl that is loaded at run time, after the address has been
 * checked against the allow-list kept in hosts_. send() makes a fresh easy handle for each call,
 * so calls share no curl state. The body and header callbacks write straight into the HttpResponse
 * being filled, through pointers that live on send's stack until easy_perform returns. Failures
 * while loading, setting up or transferring all reach the caller as NetworkError.
 */
#include "engine/platform/http.h"

#include "engine/platform/curl_library.h"
#include "engine/platform/shared_library.h"
#include "engine/platform/url.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace lorva {
namespace {

// What onBody appends to: the response body and its byte limit, where 0 turns the limit off.
struct BodySink {
  std::string* body;
  size_t max;
};

// Returning less than was given makes curl end the transfer with an error.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  // Example: with max 1000 and 900 bytes already kept, a 200-byte chunk makes 1100 > 1000, so 0 is
  // returned and easy_perform fails, which send turns into NetworkError.
  if (sink->max && sink->body->size() + size * count > sink->max) return 0;
  sink->body->append(data, size * count);
  return size * count;
}

// Called once for each header line, the status line and the closing blank line included, and lines
// without a colon are skipped. Example: "Content-Type:  text/html\r\n" is stored as "content-type"
// → "text/html", because the trims remove the leading spaces and the CRLF. A later line with the
// same name overwrites the earlier one.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
    value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
    (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
  }
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curlLibrary().easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curlLibrary().slist_free_all(l); }
};

}  // namespace

// hosts_ is built from config_ and not from the parameter, which has already been moved from. This
// works because config_ is declared before hosts_ and so is initialised first.
HttpClient::HttpClient(Config config) : config_(std::move(config)), hosts_(config_.allowedHosts()) {}

bool HttpClient::allows(const std::string& address) const {
  auto url = parseUrl(address);
  if (!url) return false;
  if (url->scheme == "http" && !(config_.allowLoopbackHttp && isLoopbackHost(url->host))) return false;
  // Entries are compared as "host" or "host:port", so a URL with an explicit port matches only an
  // entry that names that port (e.g. "h:8443") and never the bare "h".
  std::string key = url->port ? url->host + ":" + std::to_string(url->port) : url->host;
  return std::find(hosts_.begin(), hosts_.end(), key) != hosts_.end();
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
  if (!allows(request.url)) throw AddressRefused("endereço fora da lista permitida");
  const CurlLibrary* api = nullptr;
  try {
    // libcurl is loaded on first use, and its absence is reported as NetworkError so that callers
    // deal with only one family of errors.
    api = &curlLibrary();
  } catch (const LibraryMissing& e) {
    throw NetworkError(e.what());
  }
  std::unique_ptr<CURL, CurlDeleter> curl(api->easy_init());
  if (!curl) throw NetworkError("curl indisponível");
  HttpResponse response;
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    // slist_append returns the new head of the list, so ownership is released before the call and
    // taken back from its result.
    headers.reset(api->slist_append(headers.release(), line.c_str()));
  }
  // An empty Expect keeps curl from waiting for "100 Continue" on larger bodies.
  headers.reset(api->slist_append(headers.release(), "Expect:"));
  CURL* c = curl.get();
  api->easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api->easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // CUSTOMREQUEST only changes the method word, while NOBODY also keeps curl from waiting for a
  // body after a HEAD answer.
  if (request.method == "HEAD") api->easy_setopt(c, CURLOPT_NOBODY, 1L);
  // POST and PUT always get a body, even an empty one, so that curl sends a zero length. The
  // pointer is into request.body, which outlives easy_perform.
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
    api->easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    api->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  api->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A proxy must never see loopback traffic (a stand-in server's tokens).
  if (isLoopbackHost(parseUrl(request.url)->host)) api->easy_setopt(c, CURLOPT_NOPROXY, "*");
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  api->easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  api->easy_setopt(c, CURLOPT_USERAGENT, "Lorva");
  api->easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  BodySink sink{&response.body, request.maxBodyBytes};
  api->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  api->easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  api->easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
  // Blocks until the answer is complete or a timeout ends it. sink and response must stay alive
  // until then.
  CURLcode rc = api->easy_perform(c);
  if (rc != CURLE_OK) throw NetworkError(api->easy_strerror(rc));
  api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace lorva
