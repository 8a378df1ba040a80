/*
 * Turns raw request bytes into an HttpRequest and HttpResponse values into bytes for the
 * connection loop. parseRequestHead finds the blank line that ends the head, but only within
 * kMaxHeadBytes. It then splits the head into lines, reads the request line and checks every
 * header line, and returns either a complete request or a refusal. Each refusal is a JSON error
 * response built through jsonError and errorBody, with close set. serialize writes the status
 * line, the handler's headers and a fixed set of headers, then either a Content-Length body or the
 * chunked event-stream header. chunk frames each piece of stream text that follows.
 */
#include "server/http_message.h"

#include "server/call_reply.h"

#include <algorithm>

namespace lorva::server {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// Only spaces and tabs are stripped; other whitespace stays and later fails isFieldValue.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Visible characters, spaces, tabs and bytes of other scripts; no control characters.
bool isFieldValue(std::string_view s) {
  // Bytes from 0x80 up pass because the test is on the unsigned value; tab is the only control
  // byte allowed.
  return std::none_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

// The end of the head (just past its blank line) within `buffer`; nothing when it has not arrived.
std::optional<std::size_t> headEnd(std::string_view buffer) {
  // Each '\n' is tested for an empty line right after it, either "\n" or "\r\n". For "GET /
  // HTTP/1.1\r\nHost: a\r\n\r\n" the last '\n' follows that empty line, so the result is the full
  // length.
  for (std::size_t at = buffer.find('\n'); at != std::string_view::npos; at = buffer.find('\n', at + 1)) {
    std::size_t next = at + 1;
    if (next < buffer.size() && buffer[next] == '\n') return next + 1;
    if (next + 1 < buffer.size() && buffer[next] == '\r' && buffer[next + 1] == '\n') return next + 2;
  }
  return std::nullopt;
}

// The head's lines, each without its line ending; false when a line holds a stray carriage return.
bool splitLines(std::string_view head, std::vector<std::string_view>& lines) {
  while (!head.empty()) {
    std::size_t at = head.find('\n');
    std::string_view line = head.substr(0, at);
    // A last line with no '\n' takes the rest of the head.
    head.remove_prefix(at == std::string_view::npos ? head.size() : at + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A carriage return anywhere but at the line's end makes the whole head malformed.
    if (line.find('\r') != std::string_view::npos) return false;
    lines.push_back(line);
  }
  return true;
}

std::optional<std::size_t> contentLengthValue(std::string_view text) {
  // At most 18 digits keep the value under 10^18, so the multiplication cannot wrap a 64-bit
  // size_t. Signs, spaces and empty text are refused, and "0012" reads as 12.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + std::size_t(c - '0');
  }
  return value;
}

bool hasConnectionOption(std::string_view value, std::string_view option) {
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    // Options are compared trimmed and lowercased, so "Keep-Alive, Upgrade" matches "keep-alive".
    // `option` must already be lowercase.
    if (lowered(trimmed(value.substr(0, comma))) == option) return true;
    value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
  }
  return false;
}

HeadResult invalid(int status, std::string_view message) {
  HeadResult result;
  result.state = HeadParse::Invalid;
  result.refusal = jsonError(status, message);
  // Every refusal from the head parser asks for the connection to be closed after it is sent.
  result.refusal.close = true;
  return result;
}

HeadResult malformed() { return invalid(400, "Requisição inválida."); }

bool parseRequestLine(std::string_view line, HttpRequest& out, int& versionMinor) {
  std::size_t first = line.find(' ');
  std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  // The request line must hold exactly two spaces; a doubled or extra space is refused.
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return false;
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, second - first - 1);
  std::string_view version = line.substr(second + 1);
  if (!isToken(method) || target.empty() || target.front() != '/' || !isFieldValue(target)) return false;
  if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.') return false;
  if (version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') return false;
  // Only major version 1 is accepted: "HTTP/1.0" gives 0 and "HTTP/1.1" gives 1, while "HTTP/2.0"
  // gives -1, which the caller answers with 505.
  versionMinor = version[5] == '1' ? version[7] - '0' : -1;
  out.method = method;
  std::size_t question = target.find('?');
  out.path = target.substr(0, question);
  // The query is kept raw; queryValue decodes it only when a value is asked for.
  out.query = question == std::string_view::npos ? "" : target.substr(question + 1);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string_view reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Statuses not listed fall back to a generic phrase chosen by class.
    default: return status < 500 ? "Bad Request" : "Internal Server Error";
  }
}

}  // namespace

// Stored names are lowercased by parseRequestHead, so `lowerName` must be lowercase too. The first
// matching header wins.
std::optional<std::string_view> HttpRequest::header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return value;
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::queryValue(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
    std::size_t eq = pair.find('=');
    // Names are compared after decoding, and the first matching pair wins. A bare "flag" with no
    // '=' yields an empty string, and a name that is absent yields nothing.
    if (percentDecoded(pair.substr(0, eq)) != name) continue;
    return eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1));
  }
  return std::nullopt;
}

HeadResult parseRequestHead(std::string_view buffer, HttpRequest& out) {
  // Blank lines before a request are tolerated, as HTTP/1.1 asks of servers.
  std::size_t skipped = 0;
  while (skipped < buffer.size() && (buffer[skipped] == '\r' || buffer[skipped] == '\n') && skipped < 4) ++skipped;
  std::string_view rest = buffer.substr(skipped);
  // The end is searched for only within kMaxHeadBytes. If it is not there once that much has
  // arrived, the answer is 431; otherwise the parser waits for more bytes.
  std::optional<std::size_t> end = headEnd(rest.substr(0, std::min(rest.size(), kMaxHeadBytes)));
  if (!end) {
    if (rest.size() >= kMaxHeadBytes) return invalid(431, "Os cabeçalhos da requisição são grandes demais.");
    return {};
  }
  std::vector<std::string_view> lines;
  if (!splitLines(rest.substr(0, *end), lines)) return malformed();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return malformed();
  if (lines.size() - 1 > kMaxHeaderLines) return invalid(431, "Os cabeçalhos da requisição são grandes demais.");

  // The request is reset only after the size checks, so earlier refusals leave `out` untouched.
  out = HttpRequest{};
  int versionMinor = 0;
  if (!parseRequestLine(lines[0], out, versionMinor)) return malformed();
  if (versionMinor < 0) return invalid(505, "Versão de HTTP não aceita.");
  std::optional<std::size_t> length;
  int hosts = 0;
  bool closeAsked = false, keepAliveAsked = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return malformed();
    std::string name = lowered(line.substr(0, colon));
    std::string_view value = trimmed(line.substr(colon + 1));
    if (!isFieldValue(value)) return malformed();
    if (name == "content-length") {
      auto parsed = contentLengthValue(value);
      // A repeated Content-Length is accepted only when every copy carries the same number.
      if (!parsed || (length && *length != *parsed))
        return invalid(400, "Content-Length inválido ou repetido com valores diferentes.");
      length = parsed;
    } else if (name == "transfer-encoding") {
      // Any Transfer-Encoding is refused, so a body can only be framed by Content-Length.
      return invalid(501, "Codificação de transferência não aceita: envie o corpo com Content-Length.");
    } else if (name == "host") {
      ++hosts;
    } else if (name == "connection") {
      closeAsked |= hasConnectionOption(value, "close");
      keepAliveAsked |= hasConnectionOption(value, "keep-alive");
    } else if (name == "expect") {
      out.expectsContinue = lowered(value) == "100-continue";
    }
    // Every header is kept under its lowercased name, including those handled above; for Expect,
    // the last one decides.
    out.headers.emplace_back(std::move(name), std::string(value));
  }
  // HTTP/1.1 names exactly one host; the access checks read it.
  if (versionMinor == 1 && hosts != 1) return malformed();
  out.contentLength = length.value_or(0);
  // HTTP/1.1 stays open unless "close" is asked, while HTTP/1.0 stays open only with "keep-alive".
  // For example, "HTTP/1.0" plus "Connection: keep-alive" gives true.
  out.keepAlive = !closeAsked && (versionMinor == 1 || keepAliveAsked);
  HeadResult result;
  result.state = HeadParse::Complete;
  // The skipped blank bytes are counted, so the caller erases them together with the head.
  result.headBytes = skipped + *end;
  return result;
}

HttpResponse jsonResponse(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", kJson);
  response.body = std::move(body);
  return response;
}

HttpResponse jsonError(int status, std::string_view message) { return jsonResponse(status, errorBody(message)); }

std::string serialize(const HttpResponse& response) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out += reason(response.status);
  out += "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  // These headers follow whatever the handler set, on every response including refusals.
  out +=
      "Cache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n"
      "X-Frame-Options: DENY\r\n";
  if (response.eventStream) {
    // No body is written for a stream; its text follows later as pieces framed by chunk.
    out += "Content-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n";
  } else {
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  }
  if (response.close) out += "Connection: close\r\n";
  out += "\r\n";
  if (!response.eventStream) out += response.body;
  return out;
}

std::string chunk(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string size;
  // The length is lowercase hex without leading zeros: 26 bytes give "1a", and empty text gives
  // "0", the chunk that ends the stream.
  for (std::size_t n = text.size(); n > 0 || size.empty(); n /= 16) size.insert(size.begin(), kHex[n % 16]);
  std::string out = size + "\r\n";
  out += text;
  out += "\r\n";
  return out;
}

}  // namespace lorva::server
