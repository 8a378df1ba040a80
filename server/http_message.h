// HTTP/1.1 messages as the loopback server reads and writes them: the request head parsed from bytes
// under hard limits (so a connection nobody has authorised yet can hold little), and responses written
// with the headers every answer carries. Only what the server needs: GET and POST, bodies sized by
// Content-Length; a request with Transfer-Encoding is refused. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lorva::server {

// A request head holds at most this many bytes and header lines: far more than any browser sends.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
constexpr std::size_t kMaxHeaderLines = 100;

struct HttpRequest {
  std::string method;
  std::string path;                                          // the target before "?", as sent
  std::string query;                                         // after "?", without it
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, values trimmed
  std::size_t contentLength = 0;
  bool keepAlive = true;
  bool expectsContinue = false;  // "Expect: 100-continue": the client waits before sending the body
  std::string body;

  // The first header named `lowerName`; nothing when absent.
  std::optional<std::string_view> header(std::string_view lowerName) const;
  // The first value of `name` in the query string, %-decoded; nothing when absent.
  std::optional<std::string> queryValue(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The connection ends after this answer (the request's body was not read, or the client asked).
  bool close = false;
  // The answer is a server-sent event stream: the head only, the body follows in chunks.
  bool eventStream = false;
};

enum class HeadParse { Incomplete, Complete, Invalid };

struct HeadResult {
  HeadParse state = HeadParse::Incomplete;
  std::size_t headBytes = 0;  // Complete: how many bytes of the buffer the head took
  HttpResponse refusal;       // Invalid: the answer to send before closing
};

// Parses the head at the start of `buffer` into `out`. Incomplete while no blank line has arrived and
// the limits are not exceeded; Invalid (with a 400, 411, 431, 501 or 505 answer in Portuguese) for a
// malformed request line or header, more than kMaxHeadBytes or kMaxHeaderLines, a Content-Length that is
// not a number or appears twice with different values, or any Transfer-Encoding.
HeadResult parseRequestHead(std::string_view buffer, HttpRequest& out);

// A JSON answer: `body` with `status`.
HttpResponse jsonResponse(int status, std::string body);
// The JSON error body {"error": message}, answered with `status`.
HttpResponse jsonError(int status, std::string_view message);

// The response's bytes: status line, the given headers, the ones every answer carries (Cache-Control:
// no-store, nosniff, no referrer, no framing), Content-Length (or chunked coding for an event stream),
// "Connection: close" when `close`, then the body.
std::string serialize(const HttpResponse& response);

// One chunk of an event stream's chunked body; the empty text ends the stream ("0\r\n\r\n").
std::string chunk(std::string_view text);

}  // namespace lorva::server
