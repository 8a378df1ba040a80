// The GTK build's pieces, each in its own file; used by the GtkPlatform and the application.
// Everything here runs on the GTK main thread.
#pragma once

#include "host/platform.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace lorva {
class Engine;
}

namespace lorva::host {

class Shell;

// libnotify: shows one notification whose default action calls `onClick`. `installed` names the
// sender by the program's desktop entry. Returns the error text when it could not be shown.
std::optional<std::string> showNotification(const std::string& title, const std::string& body, bool installed,
                                            std::function<void()> onClick);

// The XDG autostart entry ($XDG_CONFIG_HOME/autostart/br.quedal.lorva.desktop). Throws UserError.
void setAutostartEntry(bool enabled);
bool autostartEntryPresent();

// GtkFileChooserNative in save mode over `parent`; `done` gets the path or nothing when cancelled.
void askSavePathNative(GtkWindow* parent, const SaveRequest& request,
                       std::function<void(std::optional<std::string>)> done);

// Registers the lorva:// scheme on `context`: the embedded face and the bridge (engine calls run on
// worker threads, host commands on this thread). `engine` and `shell` must outlive the context.
void registerLorvaScheme(WebKitWebContext* context, Engine& engine, Shell& shell, bool installed);

// Waits (running the main loop) until every engine call started by the scheme has finished.
void drainSchemeCalls();

// The web view showing lorva://app/: persistent storage under `dataDir`, links to the system's
// handler, nothing else navigates away. `onBooted` runs once when the face has finished booting
// (only watched while tracing).
WebKitWebView* createWebView(WebKitWebContext* context, std::function<void()> onBooted);

// Creates the web context with persistent web storage under `storageDir`.
WebKitWebContext* createWebContext(const std::string& storageDir);

// Hands an event to the page's desktop transport; traces whether the face took it.
void deliverToPage(WebKitWebView* view, std::string_view name, const std::string& jsonData);

}  // namespace lorva::host
