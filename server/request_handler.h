// What the loopback server answers, apart from sockets: the checks a request head must pass before its
// body is read (our Host, no foreign Origin, the launch address or credentials, a bounded body), and the
// answer to an admitted request (operations, the event stream, the face's files). `answerBytes` runs a
// whole connection's bytes through both, which is how tests and fuzzing drive it without a socket.
// A RequestHandler is immutable: safe to share between threads as long as its call function is.
#pragma once

#include "server/auth.h"
#include "server/call_reply.h"
#include "server/http_message.h"

#include <optional>
#include <string>
#include <string_view>

namespace lorva::server {

// A whole document may arrive in one call (replacing the data).
constexpr std::size_t kMaxBodyBytes = 64u * 1024 * 1024;

class RequestHandler {
 public:
  // `gate` must outlive the handler; `call` runs operations, possibly from several threads at once.
  RequestHandler(const AccessGate& gate, CallFunction call);

  // Decided from the head alone, before any body is read: 403 for a foreign Host or Origin, 303 with the
  // session cookie for the launch address, 401 without credentials, 405 for a method other than GET and
  // POST, 413 for a body over kMaxBodyBytes. Nothing when the request may go on. The refusal closes the
  // connection when a body was announced (it is never read).
  std::optional<HttpResponse> admit(const HttpRequest& head) const;

  // The answer to an admitted request with its whole body: POST /api/call/<op> runs the operation,
  // GET /api/files/<id> serves an attachment's bytes (server/attachment_file.h),
  // GET /api/events answers with `eventStream` set (the caller then feeds the stream), other GETs serve
  // the face's files; 404 for anything else. Never throws: an unexpected failure is a bare 500.
  HttpResponse respond(const HttpRequest& request) const;

 private:
  const AccessGate& gate_;
  CallFunction call_;
};

// The answers to every request in `bytes`, in order, as one connection receives them: "100 Continue"
// where asked, refusals, answers. Stops at an incomplete request, after an answer that closes the
// connection, and after the head of an event stream.
std::string answerBytes(const RequestHandler& handler, std::string_view bytes);

}  // namespace lorva::server
