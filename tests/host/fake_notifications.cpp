/*
 * Serves org.freedesktop.Notifications on the session bus from its own thread and GLib main
 * context. It records each Notify call so a test can read what the program sent, and it can answer
 * with an ActionInvoked signal. The constructor starts run() and blocks until the bus name is
 * owned. onMethod runs on that thread and passes records to test threads through mutex_ and
 * changed_. The destructor asks the loop to quit through its context, joins the thread, and only
 * then drops the loop and the context.
 */
#include "tests/host/fake_notifications.h"

#include <stdexcept>

namespace lorva::testing {
namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// GDBus uses this introspection to route and type-check calls. Notify's in arguments match the
// tuple that onMethod reads.
constexpr const char* kIntrospection = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)XML";

}  // namespace

FakeNotifications::FakeNotifications() {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  // If the name is not owned within ten seconds, the test setup fails here, so Notify calls never
  // go unseen to another service.
  if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return owned_; })) {
    throw std::runtime_error("the fake notification service could not own its name");
  }
}

FakeNotifications::~FakeNotifications() {
  // The quit runs on the thread that owns context_, so the loop is stopped from inside its own
  // thread.
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void FakeNotifications::run() {
  // Pushed as the thread default so that this thread's loop dispatches the name-ownership
  // callbacks.
  g_main_context_push_thread_default(context_);
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{onMethod, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a call that arrives as soon as the
  // name is owned finds it. `this` is the user data that onMethod receives.
  registration_ =
      g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  owner_ = g_bus_own_name_on_connection(
      connection_, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* fake = static_cast<FakeNotifications*>(self);
        std::lock_guard lock(fake->mutex_);
        fake->owned_ = true;
        fake->changed_.notify_all();
      },
      nullptr, this, nullptr);
  // Blocks until the destructor's quit. The teardown below undoes the setup in reverse order and
  // flushes before the connection is dropped.
  g_main_loop_run(loop_);
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(connection_, registration_);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  g_main_context_pop_thread_default(context_);
}

void FakeNotifications::onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* fake = static_cast<FakeNotifications*>(self);
  std::string name = method;
  if (name == "GetCapabilities") {
    const gchar* caps[] = {"actions", "body", nullptr};
    // Announcing "actions" lets the client attach actions such as "default", which invoke answers
    // later.
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  }
  if (name == "GetServerInformation") {
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "lorva", "1", "1.2"));
  }
  if (name == "CloseNotification") return g_dbus_method_invocation_return_value(invocation, nullptr);
  // Any other call is handled as Notify, the one method left in the introspection.
  const gchar *app, *icon, *summary, *body;
  guint32 replaces;
  GVariantIter* actions;
  GVariant* hints;
  gint32 timeout;
  // The &s formats borrow strings from parameters, so they are copied into Notified before the
  // call returns. actions and hints are owned here and freed below.
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                &timeout);
  Notified notified{0, summary, body, {}};
  const gchar* action;
  while (g_variant_iter_next(actions, "&s", &action)) notified.actions.push_back(action);
  g_variant_iter_free(actions);
  g_variant_unref(hints);
  {
    std::lock_guard lock(fake->mutex_);
    // The id is assigned under the lock. The same id goes back to the caller in the reply and is
    // what a test passes to invoke.
    notified.id = fake->nextId_++;
    fake->received_.push_back(notified);
    fake->changed_.notify_all();
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notified.id));
}

std::optional<Notified> FakeNotifications::waitForNotify(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Returns the first notification received without removing it, so later calls return the same
  // record.
  if (!changed_.wait_for(lock, timeout, [this] { return !received_.empty(); })) return std::nullopt;
  return received_.front();
}

void FakeNotifications::invoke(guint32 id, const std::string& action) {
  // A null destination broadcasts the signal, and the flush sends it before invoke returns, so the
  // test's next wait can see its effect.
  g_dbus_connection_emit_signal(connection_, nullptr, kPath, kInterface, "ActionInvoked",
                                g_variant_new("(us)", id, action.c_str()), nullptr);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

}  // namespace lorva::testing
