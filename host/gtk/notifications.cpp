// Notifications through libnotify (the org.freedesktop.Notifications service of the session).
#include "host/gtk/gtk_parts.h"

#include "host/trace.h"

#include <libnotify/notify.h>

namespace lorva::host {
namespace {

struct Click {
  std::function<void()> onClick;
};

void onDefaultAction(NotifyNotification* notification, char* /*action*/, gpointer data) {
  static_cast<Click*>(data)->onClick();
  notify_notification_close(notification, nullptr);
}

}  // namespace

std::optional<std::string> showNotification(const std::string& title, const std::string& body, bool installed,
                                            std::function<void()> onClick) {
  if (!notify_is_initted() && !notify_init("Lorva")) return std::string("O serviço de notificações não respondeu.");
  NotifyNotification* notification = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  // An installed build is named by its desktop entry; a development build has none registered.
  if (installed) notify_notification_set_hint_string(notification, "desktop-entry", "br.quedal.lorva");
  notify_notification_add_action(notification, "default", "Abrir", onDefaultAction, new Click{std::move(onClick)},
                                 [](gpointer data) { delete static_cast<Click*>(data); });
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    std::string message = error ? error->message : "O serviço de notificações não respondeu.";
    if (error) g_error_free(error);
    g_object_unref(notification);
    return message;
  }
  trace("notification shown");
  // The notification keeps itself alive until the service says it was closed, so a click after the
  // command returned still finds its action.
  g_signal_connect(notification, "closed", G_CALLBACK(+[](NotifyNotification* n, gpointer) { g_object_unref(n); }),
                   nullptr);
  return std::nullopt;
}

}  // namespace lorva::host
