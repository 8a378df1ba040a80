/*
 * Parses the command line into a command and its options, builds EngineOptions from them, and then
 * either runs one operation and prints its result as JSON or hands the engine to the server. Every
 * argument is checked for UTF-8 before anything is parsed. run() turns UsageError into exit 2 with
 * the usage text, UserError into exit 1 with its message, and any other std::exception into exit 1
 * as an internal error.
 */
#include "cli/cli.h"

#include "cli/call_argument.h"
#include "cli/desktop_launch.h"
#include "cli/document_file.h"
#include "cli/usage.h"
#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/core/utf8.h"
#include "engine/platform/private_folder.h"
#include "engine/runtime/engine.h"
#include "server/serve_main.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace lorva::cli {
namespace {

const char* kUsage =
    "Uso:\n"
    "  lorva call OPERAÇÃO [JSON | @ARQUIVO | -] [--data-dir PASTA | --doc ARQUIVO]\n"
    "             [--now AAAA-MM-DDTHH:MM:SS] [--config ARQUIVO]\n"
    "  lorva call --list\n"
    "  lorva serve [--port N] [--data-dir PASTA] [--now AAAA-MM-DDTHH:MM:SS] [--config ARQUIVO]\n"
    "  lorva [--minimized]   (o programa de desktop; sem tela, o mesmo que lorva serve)\n";

// An empty dataDir means that none was given; the optionals tell an absent --doc, --now or --port
// apart from an empty one.
struct Options {
  std::vector<std::string> positional;
  std::string dataDir;
  std::string config;
  std::optional<std::string> doc;
  std::optional<std::string> now;
  std::optional<std::string> port;
  bool list = false;
};

// Reads from argv[from], so 2 skips the program and the command; options may sit anywhere among
// the positional words, and value() consumes the next argument as the option's value.
Options parse(int argc, char** argv, int from) {
  Options o;
  for (int i = from; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{"falta o valor de " + arg};
      return argv[++i];
    };
    if (arg == "--data-dir") o.dataDir = value();
    else if (arg == "--doc") o.doc = value();
    else if (arg == "--config") o.config = value();
    else if (arg == "--now") o.now = value();
    else if (arg == "--port") o.port = value();
    else if (arg == "--list") o.list = true;
    else if (arg.rfind("--", 0) == 0) throw UsageError{"opção desconhecida " + arg};
    else o.positional.push_back(arg);
  }
  // --doc names a single document file and --data-dir a folder of stored data, so at most one of
  // them may be given.
  if (o.doc && !o.dataDir.empty()) throw UsageError{"use --data-dir ou --doc, não os dois"};
  return o;
}

// The person's own files are checked before the engine reads them, so a wrong file is said as such.
EngineOptions engineOptions(const Options& o) {
  // Without --data-dir the default folder is the one prepared, while e.dataDir stays empty.
  if (o.doc) checkDocumentFile(*o.doc);
  else ensurePrivateDirectory(o.dataDir.empty() ? defaultDataDir() : o.dataDir);
  EngineOptions e;
  e.dataDir = o.dataDir;
  e.docFile = o.doc;
  e.configFile = o.config;
  // --now replaces the engine's clock with a fixed one; without it the clock is left as
  // EngineOptions sets it.
  if (o.now) {
    auto ms = parseLocalTime(*o.now);
    if (!ms) throw UsageError{"--now deve ser uma data e hora como 2026-12-14T10:00:00"};
    e.clock = std::make_shared<FixedClock>(*ms);
  }
  return e;
}

// Prints one line per operation: its name followed by its argument names, separated by spaces.
int listOperations() {
  for (const auto& [name, op] : api::operations().all()) {
    std::cout << name;
    for (const auto& arg : op.args) std::cout << ' ' << arg;
    std::cout << '\n';
  }
  return 0;
}

int callCommand(const Options& o) {
  if (o.list) return listOperations();
  // The first word is the operation and the optional second one its argument; --port belongs only
  // to serve.
  if (o.positional.empty() || o.positional.size() > 2 || o.port) throw UsageError{"uso incorreto de lorva call"};
  // An operation called without arguments receives an empty object.
  json::value args = o.positional.size() == 2 ? callArguments(o.positional[1]) : json::object{};
  Engine engine(engineOptions(o));
  json::value result = api::call(engine, o.positional[0], args);
  std::cout << json::stringify(result) << '\n';
  return 0;
}

int serveCommand(const Options& o) {
  if (!o.positional.empty() || o.doc || o.list) throw UsageError{"uso incorreto de lorva serve"};
  // 0 when --port is absent; text that std::stoi rejects becomes -1, so the range check reports it
  // with the same message.
  int port = 0;
  if (o.port) {
    try {
      port = std::stoi(*o.port);
    } catch (...) {
      port = -1;
    }
    if (port < 0 || port > 65535) throw UsageError{"--port deve ser um número de 0 a 65535"};
  }
  EngineOptions options = engineOptions(o);
  // Marks the engine as serving a browser, unlike `lorva call`, which leaves host unset.
  options.host = "browser";
  Engine engine(std::move(options));
  return server::serveMain(engine, port);
}

// Every argument is text the program may echo or store: refused at the door unless it is UTF-8.
void checkArgumentsAreUtf8(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!isValidUtf8(argv[i])) throw UsageError{"o argumento " + std::to_string(i) + " não é um texto UTF-8 válido"};
  }
}

}  // namespace

int run(int argc, char** argv) {
  // With no arguments at all the command is empty, which leads to the desktop or serve branch.
  std::string command = argc > 1 ? argv[1] : "";
  try {
    checkArgumentsAreUtf8(argc, argv);
    if (command == "call") return callCommand(parse(argc, argv, 2));
    if (command == "serve") return serveCommand(parse(argc, argv, 2));
    if (command.empty() || command == "--minimized") {
      // execDesktop returns only when the exec failed, and then the program falls through to
      // serving with default options.
      if (wantsDesktop(argc, argv))
        std::cerr << "lorva: " << execDesktop(argv) << "; servindo a interface ao navegador.\n";
      // Where no display is available the desktop program's launch serves the face to a browser.
      return serveCommand(Options{});
    }
    if (command == "--help" || command == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // An unknown command prints the usage on stderr and exits 2, as bad usage does.
    std::cerr << kUsage;
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "lorva: " << e.message << "\n" << kUsage;
    return 2;
  } catch (const UserError& e) {
    std::cerr << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "Erro interno: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace lorva::cli
