// What the desktop shell needs from the system it runs on: the main window, the page inside it,
// notifications, the save dialog, the opener and start at login. The GTK build implements it
// (host/gtk/); a Windows port implements the same calls. Single instance and the tray are set up by
// the implementation itself around these calls. Every member is called on the interface thread
// unless it says otherwise.
#pragma once

#include "engine/core/json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lorva::host {

struct SaveRequest {
  std::string name;         // suggested file name
  std::string filterLabel;  // label of the one filter; empty when the name has no extension
  std::string extension;    // without the dot; empty for no filter
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The main window (label "main"). Each step is independent: a failing one changes nothing.
  virtual bool hasWindow() const = 0;
  virtual void maximizeWindow() = 0;
  virtual void showWindow() = 0;
  virtual void unminimizeWindow() = 0;
  virtual void focusWindow() = 0;
  virtual void hideWindow() = 0;

  // Hands an event to the face (host events and the engine's). Dropped when no page listens yet.
  virtual void emitToPage(std::string_view name, const json::value& data) = 0;

  // Shows a notification; `onClick` runs on the interface thread when the person activates it.
  // Returns the system's error text when it could not be shown.
  virtual std::optional<std::string> notify(const std::string& title, const std::string& body,
                                            std::function<void()> onClick) = 0;

  // Asks where to save; `done` receives the chosen path, or nothing when the person cancelled.
  virtual void askSavePath(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) = 0;

  // Opens `uri` with the system's handler. Returns false when the system could not.
  virtual bool openWithSystem(const std::string& uri) = 0;

  // Start at login with "--minimized". Throws lorva::UserError when the system refuses.
  virtual void setAutostart(bool enabled) = 0;
  virtual bool autostartEnabled() = 0;

  // Runs `fn` on the interface thread. Safe from any thread.
  virtual void post(std::function<void()> fn) = 0;
};

}  // namespace lorva::host
