// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on the session
// bus: records every Notify and, when told, emits ActionInvoked as a click on the notification would.
// It runs its own GLib main loop on a thread of its own; its members are safe from the test thread.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lorva::testing {

struct Notified {
  guint32 id;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
};

class FakeNotifications {
 public:
  // Owns the name on the session bus before returning.
  FakeNotifications();
  ~FakeNotifications();

  // The first notification received within `timeout`, if any.
  std::optional<Notified> waitForNotify(std::chrono::milliseconds timeout);

  // Emits ActionInvoked(id, action), as the desktop does when the person clicks.
  void invoke(guint32 id, const std::string& action);

 private:
  void run();
  static void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool owned_ = false;
  std::vector<Notified> received_;
  guint32 nextId_ = 1;
  std::thread thread_;
};

}  // namespace lorva::testing
