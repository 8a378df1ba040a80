/*
 * Serves one attachment's bytes. The id is checked, the attachmentData operation runs, and its
 * JSON (type, base64 data, name) becomes a response with type, sandbox and disposition headers.
 * `contentDisposition` builds the header's ASCII fallback and percent-encoded names.
 */
#include "server/attachment_file.h"

#include "engine/core/json.h"
#include "engine/sync/base64.h"

namespace lorva::server {
namespace {

bool isId(std::string_view id) {
  // Ids are 1 to 100 letters, digits, '-' or '_'. Any other text, percent escapes included, is a
  // 404 before any call is made.
  if (id.empty() || id.size() > 100) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

std::string contentDisposition(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string ascii, encoded;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    // Spaces stay in the fallback but are encoded in `filename*`. Example: "é.png" gives the
    // fallback "__.png" (two UTF-8 bytes) and the encoded name "%C3%A9.png".
    ascii.push_back(plain || c == ' ' ? ch : '_');
    if (plain) {
      encoded.push_back(ch);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // Only an empty name leaves the fallback empty; both names then become "anexo".
  if (ascii.empty()) ascii = encoded = "anexo";
  return "inline; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

HttpResponse attachmentFile(const CallFunction& call, std::string_view id) {
  if (!isId(id)) return jsonError(404, "Anexo não encontrado.");
  Reply reply = runCall(call, "attachmentData", json::stringify(json::object{{"id", id}}));
  // The operation's failure status and body pass through unchanged.
  if (reply.status != 200) return jsonResponse(reply.status, std::move(reply.body));
  json::value data = json::parse(reply.body);
  const json::value* type = json::field(data, "type");
  // A missing or non-string type means no preview may be shown.
  if (!type || !type->is_string())
    return jsonError(415, "Este tipo de arquivo não tem prévia. Use \"Baixar\" para abrir em outro app.");
  std::optional<std::string> bytes = sync::base64Decode(json::getText(data, "data"));
  // Stored data that is not valid base64 is reported as an internal error.
  if (!bytes) return jsonError(500, "Erro interno.");
  HttpResponse response;
  response.body = std::move(*bytes);
  response.headers = {{"Content-Type", std::string(type->get_string())},
                      {"Content-Security-Policy", "sandbox; default-src 'none'; style-src 'unsafe-inline'"},
                      {"Content-Disposition", contentDisposition(json::getText(data, "name"))}};
  return response;
}

}  // namespace lorva::server
