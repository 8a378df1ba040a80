/*
 * Answers the page's host commands. `runHostCommand` parses the body into an argument object,
 * picks a handler by command name and passes on `done`; each handler answers through it once. Most
 * answer at once, while `saveFile` answers from the platform's save-dialog callback. Answers are
 * 200 with JSON, 400 with an error body, or 404 for an unknown command. `saveFile` builds a
 * `SaveRequest`, decodes the content, asks the platform for a path and writes the file there.
 */
#include "host/host_commands.h"

#include "engine/core/errors.h"
#include "engine/sync/base64.h"

#include <glib.h>

#include <filesystem>
#include <memory>

namespace lorva::host {
namespace {

using Done = std::function<void(server::Reply)>;

server::Reply ok(const json::value& result) { return {200, json::stringify(result)}; }

server::Reply failed(std::string_view message) { return {400, server::errorBody(message)}; }

// The extension of `name` ("json" for "copia.json"); empty when it has none.
std::string extensionOf(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  // `extension()` keeps the dot: "copia.json" gives ".json", hence "json". A trailing dot alone
  // ("copia.") gives ".", which has size 1 and so yields empty.
  return ext.size() > 1 ? ext.substr(1) : std::string();
}

// Why a chosen file could not be written, in the person's words where the cause is a common one.
std::string saveFailureReason(const GError* error) {
  // Only G_FILE_ERROR codes get a fixed sentence; other domains and codes fall back to the
  // system's message.
  if (error->domain == G_FILE_ERROR) {
    switch (error->code) {
      case G_FILE_ERROR_NOENT: return "a pasta escolhida não existe";
      case G_FILE_ERROR_ACCES:
      case G_FILE_ERROR_PERM: return "sem permissão para gravar nesta pasta";
      case G_FILE_ERROR_NOSPC: return "não há espaço livre no disco";
      case G_FILE_ERROR_ROFS: return "a pasta escolhida é somente leitura";
      case G_FILE_ERROR_ISDIR: return "já existe uma pasta com esse nome";
      default: break;
    }
  }
  return error->message;
}

// `filterLabel` is read only when there is an extension. If it is absent, the extension in upper
// case is used: "copia.json" gives "JSON".
SaveRequest saveRequest(const json::object& args) {
  SaveRequest request;
  request.name = std::string(json::getText(args, "name"));
  request.extension = extensionOf(request.name);
  if (!request.extension.empty()) {
    request.filterLabel = std::string(json::getText(args, "filterLabel"));
    if (request.filterLabel.empty()) {
      gchar* upper = g_ascii_strup(request.extension.c_str(), -1);
      request.filterLabel = upper;
      g_free(upper);
    }
  }
  return request;
}

void saveFile(Shell& shell, const json::object& args, Done done) {
  SaveRequest request = saveRequest(args);
  if (request.name.empty()) return done(failed("Informe o nome do arquivo."));
  // Text arrives as `content`; bytes (an attachment's picture or PDF) as base64 in `data`.
  auto content = std::make_shared<std::string>(json::getText(args, "content"));
  if (args.contains("data")) {
    std::optional<std::string> bytes = sync::base64Decode(json::getText(args, "data"));
    if (!bytes) return done(failed("O conteúdo do arquivo não é válido."));
    *content = std::move(*bytes);
  }
  shell.platform().askSavePath(request, [content, done](std::optional<std::string> path) {
    // A cancelled dialog is a 200 answer with false, not an error.
    if (!path) return done(ok(false));
    // Written beside and renamed over: a failed write never leaves a half-written file.
    GError* error = nullptr;
    if (!g_file_set_contents(path->c_str(), content->data(), static_cast<gssize>(content->size()), &error)) {
      // Only the reason: the page puts it in its own sentence.
      std::string reason = saveFailureReason(error);
      // The reason was copied into a std::string before the GError is freed.
      g_error_free(error);
      return done(failed(reason));
    }
    done(ok(true));
  });
}

void notifyOpen(Shell& shell, const json::object& args, Done done) {
  std::string route(json::getText(args, "route"));
  // The click can come long after this command has answered, so the callback keeps a pointer to
  // the shell and its own copy of the route.
  Shell* target = &shell;
  auto error = shell.platform().notify(std::string(json::getText(args, "title")),
                                       std::string(json::getText(args, "body")), [target, route] {
                                         target->reveal();
                                         target->platform().emitToPage("open-route", json::value(route));
                                       });
  // The command answers as soon as the notification is shown; the click is handled separately.
  done(error ? failed(*error) : ok(nullptr));
}

// Only the three autostart commands reach here: `autostart_is_enabled` answers a boolean,
// `autostart_enable` turns it on, and `autostart_disable` falls through to false.
void autostart(Shell& shell, bool installed, std::string_view command, Done done) {
  if (!installed) return done(failed("A inicialização com o sistema só existe na versão instalada do Lorva."));
  try {
    if (command == "autostart_is_enabled") return done(ok(shell.platform().autostartEnabled()));
    shell.platform().setAutostart(command == "autostart_enable");
    done(ok(nullptr));
  } catch (const UserError& e) {
    done(failed(e.what()));
  }
}

}  // namespace

// An empty body means empty arguments, so defaults apply; `set_keep_in_tray` with no body enables
// keep-in-tray.
void runHostCommand(Shell& shell, bool installed, std::string_view command, std::string_view body,
                    std::function<void(server::Reply)> done) {
  json::object args;
  if (!body.empty()) {
    auto parsed = json::tryParse(body);
    if (!parsed || !parsed->is_object()) return done(failed("O corpo da requisição não é um JSON válido."));
    args = parsed->as_object();
  }
  if (command == "notify_open") return notifyOpen(shell, args, std::move(done));
  if (command == "set_keep_in_tray") {
    shell.setKeepInTray(json::getBool(args, "enabled", true));
    return done(ok(nullptr));
  }
  if (command == "app_installed") return done(ok(installed));
  if (command == "saveFile") return saveFile(shell, args, std::move(done));
  if (command == "open_url") {
    std::string url(json::getText(args, "url"));
    // The scheme rule is checked first, so only http, https, mailto and tel addresses reach the
    // platform.
    if (!opensWithSystem(url)) return done(failed("Este endereço não pode ser aberto."));
    if (!shell.platform().openWithSystem(url)) return done(failed("Não foi possível abrir o endereço."));
    return done(ok(nullptr));
  }
  if (command == "autostart_enable" || command == "autostart_disable" || command == "autostart_is_enabled") {
    return autostart(shell, installed, command, std::move(done));
  }
  done({404, server::errorBody("Operação desconhecida: " + std::string(command))});
}

}  // namespace lorva::host
