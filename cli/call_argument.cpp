/*
 * Turns the text after the operation name into the operation's arguments: "-" reads standard
 * input, "@path" reads that file, and anything else is taken as the JSON itself. The text must be
 * UTF-8 and hold a JSON object, and each failure throws UsageError with a Portuguese message that
 * names where the text came from.
 */
#include "cli/call_argument.h"

#include "cli/input_file.h"
#include "cli/usage.h"
#include "engine/core/utf8.h"

namespace lorva::cli {
namespace {

// Where the text came from, in the words of each complaint.
struct Source {
  // The two messages start with the inline wording, and they are replaced when the text comes from
  // a file or standard input.
  std::string notUtf8;
  std::string notObject;
};

}  // namespace

json::value callArguments(const std::string& argument) {
  Source source{"os argumentos não são um texto UTF-8 válido", "os argumentos devem ser um objeto JSON"};
  std::string text = argument;
  if (argument == "-" || argument.starts_with('@')) {
    bool standardInput = argument == "-";
    // "-" is passed on unchanged, because readInput reads standard input for it; "@a.json" gives
    // the path "a.json" and the name "o arquivo a.json".
    std::string path = standardInput ? argument : argument.substr(1);
    std::string name = standardInput ? "a entrada padrão" : "o arquivo " + path;
    auto read = readInput(path);
    if (!read) throw UsageError{"não foi possível ler " + name};
    text = std::move(*read);
    source = {name + " não é um texto UTF-8 válido", name + " não contém um objeto JSON"};
  }
  if (!isValidUtf8(text)) throw UsageError{source.notUtf8};
  auto parsed = json::tryParse(text);
  if (!parsed || !parsed->is_object()) throw UsageError{source.notObject};
  return std::move(*parsed);
}

}  // namespace lorva::cli
