// The host's own commands, reached by the face at `POST lorva://app/api/host/<command>`:
//   notify_open {title, body, route}  → null; a click reveals the window and emits "open-route" route
//   set_keep_in_tray {enabled}        → null
//   app_installed {}                  → boolean
//   saveFile {name, content | data, filterLabel?} → true when written, false when the person cancelled;
//                                     `data` is the file's bytes in base64
//   open_url {url}                    → null; http, https, mailto and tel only
//   autostart_enable {}, autostart_disable {}, autostart_is_enabled {} (installed builds only)
// Each answers like an engine call (server::Reply: 200 + JSON, 4xx + {"error": …}). Interface thread.
#pragma once

#include "host/shell.h"
#include "server/call_reply.h"

#include <functional>
#include <string_view>

namespace lorva::host {

// Runs `command` with the JSON text `body`; `done` receives the answer, possibly later (the save
// dialog waits for the person), always on the interface thread. `installed` is app_installed's answer.
void runHostCommand(Shell& shell, bool installed, std::string_view command, std::string_view body,
                    std::function<void(server::Reply)> done);

}  // namespace lorva::host
