// The loopback server's handling of one connection's bytes, without sockets: over any input the
// answers are whole HTTP responses one after another; an operation runs only for a request that carried
// the launch secret or the session cookie; and when neither value appears in the input at all, nothing
// but a refusal comes back.
#include "server/request_handler.h"
#include "engine/core/errors.h"
#include "tests/fuzz/fuzz_check.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace lorva;

namespace {

constexpr std::string_view kSecret = "segredo-do-lancamento";
constexpr std::string_view kSession = "valor-da-sessao";

int callsRun = 0;

json::value call(std::string_view op, const json::value& args) {
  ++callsRun;
  if (op == "echo") return args;
  if (op == "falha") throw UserError("Valor inválido.", "valor");
  if (op == "disco") throw StorageFailure("Não foi possível salvar.");
  if (op == "quebra") throw std::runtime_error("interno");
  throw UnknownOperation("Operação desconhecida.");
}

// The statuses of the responses in `out`, checking that each one is whole: a status line, a head that
// ends, and a body of exactly Content-Length bytes (an event stream's head ends the connection's answers).
std::vector<int> statusesOf(std::string_view out) {
  std::vector<int> statuses;
  while (!out.empty()) {
    fuzz::require(out.starts_with("HTTP/1.1 ") && out.size() > 12, "resposta sem linha de status");
    int status = std::stoi(std::string(out.substr(9, 3)));
    fuzz::require(status >= 100 && status <= 599, "status fora da faixa");
    statuses.push_back(status);
    size_t headEnd = out.find("\r\n\r\n");
    fuzz::require(headEnd != std::string_view::npos, "cabeçalho de resposta sem fim");
    std::string_view head = out.substr(0, headEnd + 2);
    out.remove_prefix(headEnd + 4);
    if (status == 100) continue;
    if (head.find("\r\nTransfer-Encoding: chunked\r\n") != std::string_view::npos) {
      fuzz::require(out.empty(), "algo depois do início de um fluxo de eventos");
      break;
    }
    size_t at = head.find("\r\nContent-Length: ");
    fuzz::require(at != std::string_view::npos, "resposta sem Content-Length");
    size_t length = std::stoul(std::string(head.substr(at + 18, head.find("\r\n", at + 18) - at - 18)));
    fuzz::require(out.size() >= length, "corpo menor que o anunciado");
    out.remove_prefix(length);
  }
  return statuses;
}

bool isRefusal(int status) {
  return status == 400 || status == 401 || status == 403 || status == 405 || status == 413 || status == 431 ||
         status == 501 || status == 505;
}

// The input with every %XX decoded, as the launch address's ?token= is read.
std::string percentDecoded(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(bytes[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(bytes.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

bool mentions(std::string_view bytes, std::string_view value) {
  return bytes.find(value) != std::string_view::npos || percentDecoded(bytes).find(value) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static server::AccessGate gate(8080, std::string(kSecret), std::string(kSession));
  static server::RequestHandler handler(gate, call);
  std::string_view bytes = fuzz::textOf(data, size);
  callsRun = 0;
  std::vector<int> statuses = statusesOf(server::answerBytes(handler, bytes));

  if (!mentions(bytes, kSecret) && !mentions(bytes, kSession)) {
    fuzz::require(callsRun == 0, "operação executada sem credenciais");
    for (int status : statuses) fuzz::require(isRefusal(status), "resposta sem credenciais");
  }
  return 0;
}
