// The bytes of one attachment at their own address, GET /api/files/<id>, for the loopback server and
// the desktop host alike. Served only with a type from the allow-list (images, PDF, XML and text as
// text/plain; never HTML), never sniffed, sandboxed so that a picture that carries script (an SVG)
// runs nothing when opened directly, and named safely for a download.
#pragma once

#include "server/call_reply.h"
#include "server/http_message.h"

#include <string>
#include <string_view>

namespace lorva::server {

inline constexpr std::string_view kFilesPrefix = "/api/files/";

// The answer for attachment `id` (the path after kFilesPrefix, still percent-encoded): 200 with the
// bytes and the headers above; 404 for a text that cannot be an id; 415 when the type is not one the
// face may show (the face offers the download instead); the operation's own status and message for
// anything else (400 for an unknown record or bytes not downloaded yet, …). Runs the "attachmentData" operation through
// `call`; safe from any thread that `call` is. The headers every answer carries (nosniff, no-store) are
// the sender's to add.
HttpResponse attachmentFile(const CallFunction& call, std::string_view id);

// `inline; filename="…"; filename*=UTF-8''…`: an ASCII fallback with anything outside letters, digits,
// " ", ".", "-", "_" replaced by "_", and the whole name percent-encoded.
std::string contentDisposition(std::string_view name);

}  // namespace lorva::server
