#include "server/call_reply.h"

#include "engine/core/errors.h"
#include "engine/core/utf8.h"

#include <iostream>

namespace lorva::server {

std::string errorBody(std::string_view message, std::string_view field) {
  json::object body;
  body["error"] = message;
  if (!field.empty()) body["field"] = field;
  return json::stringify(body);
}

Reply runCall(const CallFunction& call, std::string_view op, std::string_view body) {
  // Checked before parsing: the reader keeps any bytes inside strings, and they would be stored.
  if (!isValidUtf8(body)) return {400, errorBody("O corpo da requisição não é um texto UTF-8 válido.")};
  json::value args = json::object{};
  if (!body.empty()) {
    auto parsed = json::tryParse(body);
    if (!parsed || !parsed->is_object()) {
      return {400, errorBody("O corpo da requisição não é um JSON válido.")};
    }
    args = std::move(*parsed);
  }
  try {
    return {200, json::stringify(call(op, args))};
  } catch (const UnknownOperation& e) {
    return {404, errorBody(e.what(), e.field)};
  } catch (const StorageFailure& e) {
    // The request was sound; this device could not store it, and nothing was acknowledged.
    return {503, errorBody(e.what(), e.field)};
  } catch (const UserError& e) {
    return {400, errorBody(e.what(), e.field)};
  } catch (...) {
    // Only the operation's name is logged: an exception's text may quote the person's data.
    std::cerr << "lorva serve: erro interno na operação " << op << '\n';
    return {500, errorBody("Erro interno.")};
  }
}

}  // namespace lorva::server
