/*
 * Checks a --doc file in order (readable, UTF-8, JSON, an object, then the envelope when it has
 * "state") and stops at the first problem with a UserError whose Portuguese message names the
 * file.
 */
#include "cli/document_file.h"

#include "cli/input_file.h"
#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/core/utf8.h"

namespace lorva::cli {
namespace {

// Describes a JSON value's kind in Portuguese for the messages; anything that matches none of the
// tests is reported as a number.
std::string kindOf(const json::value& v) {
  if (v.is_array()) return "uma lista";
  if (v.is_string()) return "um texto";
  if (v.is_bool()) return "um valor lógico";
  if (v.is_null()) return "null";
  if (v.is_object()) return "um objeto";
  return "um número";
}

void checkEnvelope(const std::string& file, const json::value& envelope) {
  const json::value* version = json::field(envelope, "version");
  // The version must be the number 0: version 2 gives "(versão 2)" in the message, and a version
  // written as text shows no version at all.
  if (!version || !json::isNumber(*version) || json::toNumber(*version) != 0) {
    std::string shown = version && json::isNumber(*version) ? " (versão " + json::stringify(*version) + ")" : "";
    throw UserError(file + " está em um formato desconhecido" + shown + ".");
  }
  const json::value* data = json::field(json::getObject(envelope, "state"), "data");
  // A missing "data" is called "ausente", and any other non-object is named by its kind, for
  // example "uma lista".
  if (!data || !json::isPlainObject(*data)) {
    throw UserError(file + " não contém dados do Lorva: \"state.data\" é " +
                    (data ? kindOf(*data) : std::string("ausente")) + ", não um documento.");
  }
}

}  // namespace

void checkDocumentFile(const std::string& path) {
  const std::string file = "O arquivo " + path;
  // "-" gives nothing to read, so standard input is refused as a --doc file with the "could not
  // read" message.
  auto text = path == "-" ? std::nullopt : readInput(path);
  if (!text) throw UserError("Não foi possível ler o arquivo " + path + ".");
  if (!isValidUtf8(*text)) throw UserError(file + " não é um texto UTF-8 válido.");
  auto parsed = json::tryParse(*text);
  if (!parsed) throw UserError(file + " não é um JSON válido.");
  if (!parsed->is_object()) {
    throw UserError(file + " não contém dados do Lorva: esperava um objeto JSON e encontrou " + kindOf(*parsed) + ".");
  }
  // The stored form wraps the document; a document itself never has a "state" member.
  if (json::field(*parsed, "state")) checkEnvelope(file, *parsed);
}

}  // namespace lorva::cli
