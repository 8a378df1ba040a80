// One `POST /api/call/<op>` turned into an HTTP answer: the body is parsed, the operation runs, and
// its result or error becomes a status and a JSON text. Errors the person should read keep their
// message; anything unexpected becomes a bare "Erro interno." so no detail leaks to the page.
#pragma once

#include "engine/core/json.h"

#include <functional>
#include <string>
#include <string_view>

namespace lorva::server {

// Runs one named operation with its arguments; throws lorva::UserError for the person's errors.
using CallFunction = std::function<json::value(std::string_view op, const json::value& args)>;

struct Reply {
  int status = 200;
  std::string body;  // compact JSON
};

// The JSON error body {"error": message} plus "field" when `field` is not empty.
std::string errorBody(std::string_view message, std::string_view field = {});

// Parses `body` (empty means {}) and runs `op` through `call`:
//   200 + the result;
//   400 "O corpo da requisição não é um texto UTF-8 válido." when the body is not UTF-8 (nothing runs);
//   400 "O corpo da requisição não é um JSON válido." when the body is not a JSON object;
//   404 for an unknown operation, 503 when the change could not be stored (StorageFailure), 400 for
//       any other UserError, each carrying its message and field;
//   500 "Erro interno." for anything else thrown (the detail is not returned).
// Safe from any thread as long as `call` is.
Reply runCall(const CallFunction& call, std::string_view op, std::string_view body);

}  // namespace lorva::server
