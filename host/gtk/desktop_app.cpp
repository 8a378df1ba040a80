// The desktop program on GTK: GtkApplication (single instance), the hidden main window with the web
// view, the tray (StatusNotifierItem through libayatana-appindicator3) and the engine behind the
// lorva:// scheme. The window, tray and page live on the GTK main thread; engine calls run on
// workers; engine events are posted to the main thread and handed to the page.
#include "host/desktop.h"

#include "engine/api/background_jobs.h"
#include "engine/runtime/engine.h"
#include "host/gtk/gtk_parts.h"
#include "host/shell.h"
#include "host/trace.h"

#include <glib-unix.h>
#include <libayatana-appindicator/app-indicator.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace lorva::host {
namespace {

constexpr const char* kApplicationId = "br.quedal.lorva";
constexpr const char* kMinimized = "--minimized";

// The Platform the Shell works through; every member touches GTK, so it is used on the main
// thread. `window` and `view` are set in onStartup and reset to null by the window's destroy
// handler, after which hasWindow is false and emitToPage does nothing.
class GtkPlatform final : public Platform {
 public:
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // Set from installedBuild before the Shell is built; notifications use it to decide whether to
  // name the sender by its desktop entry.
  bool installed = false;

  bool hasWindow() const override { return window != nullptr; }
  void maximizeWindow() override { gtk_window_maximize(window); }
  void showWindow() override { gtk_widget_show(GTK_WIDGET(window)); }
  void unminimizeWindow() override { gtk_window_deiconify(window); }
  void focusWindow() override { gtk_window_present(window); }
  void hideWindow() override { gtk_widget_hide(GTK_WIDGET(window)); }

  void emitToPage(std::string_view name, const json::value& data) override {
    if (view) deliverToPage(view, name, json::stringify(data));
  }

  std::optional<std::string> notify(const std::string& title, const std::string& body,
                                    std::function<void()> onClick) override {
    return showNotification(title, body, installed, std::move(onClick));
  }

  void askSavePath(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) override {
    askSavePathNative(window, request, std::move(done));
  }

  bool openWithSystem(const std::string& uri) override {
    return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  }

  void setAutostart(bool enabled) override { setAutostartEntry(enabled); }
  bool autostartEnabled() override { return autostartEntryPresent(); }

  // The way other threads reach GTK: the function is moved to the heap, the idle callback runs it
  // once on the main loop (G_SOURCE_REMOVE), and the destroy notify deletes it, also when the
  // source is removed without running.
  void post(std::function<void()> fn) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

// All state of one run, kept on runDesktop's stack; GTK callbacks and the event subscription hold
// its address, so it must outlive g_application_run. When engine construction fails, `engine` and
// `shell` stay null and `startError` holds the message.
struct Desktop {
  bool minimized = false;
  bool activated = false;
  std::string startError;
  std::unique_ptr<Engine> engine;
  GtkPlatform platform;
  std::unique_ptr<Shell> shell;
  WebKitWebContext* context = nullptr;
  AppIndicator* tray = nullptr;
  // Identifier returned by the engine's event bus; runDesktop unsubscribes it after the main loop
  // has ended.
  int subscription = 0;
};

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* desktop = static_cast<Desktop*>(data);
  // Returning TRUE from delete-event keeps GTK from destroying the window; FALSE lets the close go
  // ahead, so the Shell decides.
  return desktop->shell->closeRequested() ? FALSE : TRUE;
}

void buildTray(Desktop& desktop, GApplication* app) {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* open = gtk_menu_item_new_with_label("Abrir o Lorva");
  GtkWidget* quit = gtk_menu_item_new_with_label("Sair");
  gtk_widget_set_name(open, "open");
  gtk_widget_set_name(quit, "quit");
  // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK; the
  // swapped connection passes &desktop as its only argument.
  g_signal_connect_swapped(open, "activate", G_CALLBACK(+[](Desktop* d) { d->shell->reveal(); }), &desktop);
  // Quitting ends g_application_run, and runDesktop then tears everything down.
  g_signal_connect_swapped(quit, "activate", G_CALLBACK(g_application_quit), app);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), open);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
  gtk_widget_show_all(menu);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  desktop.tray = app_indicator_new(kApplicationId, kApplicationId, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(desktop.tray, "Lorva");
  app_indicator_set_menu(desktop.tray, GTK_MENU(menu));
  // Status notifier trays give the left click to the menu; the middle click reveals directly.
  app_indicator_set_secondary_activate_target(desktop.tray, open);
  app_indicator_set_status(desktop.tray, APP_INDICATOR_STATUS_ACTIVE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void runTestScript(WebKitWebView* view) {
  // Tracing only: the desktop tests drive the face's own transport with this script.
  const char* script = std::getenv("LORVA_HOST_TEST_SCRIPT");
  // With the variable unset or empty, the page is left alone.
  if (!script || !*script) return;
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void onStartup(GApplication* app, gpointer data) {
  auto& desktop = *static_cast<Desktop*>(data);
  // A failed engine start is recorded rather than propagated: onActivate sees startError and
  // quits, and runDesktop prints it and returns 1. Nothing else is built in that case.
  try {
    EngineOptions options;
    options.host = "desktop";
    desktop.engine = std::make_unique<Engine>(std::move(options));
  } catch (const std::exception& e) {
    desktop.startError = e.what();
    return;
  }
  desktop.platform.installed = installedBuild(executableDir());
  desktop.shell = std::make_unique<Shell>(desktop.platform);

  desktop.context = createWebContext(desktop.engine->dataDir());
  registerLorvaScheme(desktop.context, *desktop.engine, *desktop.shell, desktop.platform.installed);

  GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
  desktop.platform.window = GTK_WINDOW(window);
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), "Lorva");
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 880);
  GdkGeometry minimum{};
  minimum.min_width = 380;
  minimum.min_height = 600;
  // The window can't shrink below 380×600 pixels; its default size is 1360×880.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &desktop);
  // Focus is forwarded to the engine; returning FALSE lets GTK's own focus handling continue.
  g_signal_connect(window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Desktop* d) -> gboolean {
                     if (d->engine) windowFocused(*d->engine);
                     return FALSE;
                   }),
                   &desktop);
  // Clearing the pointers on destroy keeps later posted events, emitToPage and runDesktop's
  // teardown from touching a destroyed widget.
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](Desktop* d) {
                             d->platform.window = nullptr;
                             d->platform.view = nullptr;
                           }),
                           &desktop);

  // The callback reads platform.view when it runs instead of capturing `view`, which is only
  // stored on the next line.
  WebKitWebView* view = createWebView(desktop.context, [&desktop] { runTestScript(desktop.platform.view); });
  desktop.platform.view = view;
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));  // the window itself stays hidden until revealed

  // A raw pointer is safe to capture only because runDesktop removes the subscription before
  // Desktop goes out of scope.
  Desktop* target = &desktop;
  desktop.subscription = desktop.engine->events().subscribe([target](const Event& event) {
    // Called on the store thread: copy, then hand over to the GTK thread.
    target->platform.post([target, name = event.name, data = json::stringify(event.data)] {
      if (target->platform.view) deliverToPage(target->platform.view, name, data);
    });
  });
  buildTray(desktop, app);
  // Background jobs start last, once the page, the event subscription and the tray exist.
  startBackgroundJobs(*desktop.engine);
  // A session ending (TERM, or Ctrl+C in a terminal) quits like "Sair".
  for (int signal : {SIGTERM, SIGINT}) {
    // g_unix_signal_add dispatches the signal from the main loop, so quitting the application here
    // runs as ordinary GTK code. G_SOURCE_CONTINUE keeps the handler installed for a repeated
    // signal.
    g_unix_signal_add(
        signal,
        [](gpointer app) -> gboolean {
          g_application_quit(G_APPLICATION(app));
          return G_SOURCE_CONTINUE;
        },
        app);
  }
  trace("started");
}

void onActivate(GApplication* app, gpointer data) {
  auto& desktop = *static_cast<Desktop*>(data);
  // If startup failed there is no shell to reveal; quitting lets runDesktop report the error.
  if (!desktop.startError.empty()) return g_application_quit(app);
  bool first = !desktop.activated;
  desktop.activated = true;
  // A second launch (also with "--minimized") always reveals; the first only without the argument.
  if (first && desktop.minimized) return trace("stayed in the tray");
  desktop.shell->reveal();
  trace(first ? "revealed" : "revealed for a second launch");
}

}  // namespace

int runDesktop(int argc, char** argv) {
  Desktop desktop;
  // Any argument equal to --minimized sets the flag; every other argument is ignored.
  for (int i = 1; i < argc; ++i) desktop.minimized |= std::strcmp(argv[i], kMinimized) == 0;
  GtkApplication* app = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "startup", G_CALLBACK(onStartup), &desktop);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), &desktop);
  // The arguments are ours ("--minimized"); GApplication sees only the program name, so a second
  // launch forwards nothing but its activation.
  char* programOnly[] = {argv[0], nullptr};
  // In a second launch, GApplication finds the instance already registered under the same id and
  // forwards the activation to it. This process then gets no startup, so `engine` stays null and
  // `startError` empty, and the run returns the status.
  int status = g_application_run(G_APPLICATION(app), 1, programOnly);

  // Teardown order matters: unsubscribe so no new events get posted, then wait for scheme work
  // that still uses the engine, then destroy the window before the context and the engine go away.
  if (desktop.engine) desktop.engine->events().unsubscribe(desktop.subscription);
  drainSchemeCalls();
  if (desktop.platform.window) gtk_widget_destroy(GTK_WIDGET(desktop.platform.window));
  desktop.platform.window = nullptr;
  desktop.platform.view = nullptr;
  if (desktop.tray) g_object_unref(desktop.tray);
  if (desktop.context) g_object_unref(desktop.context);
  g_object_unref(app);
  // The start error is reported after cleanup and returns 1 whatever the run's status was.
  if (!desktop.startError.empty()) {
    std::cerr << "failed to run Lorva: " << desktop.startError << '\n';
    return 1;
  }
  if (status != 0) std::cerr << "failed to run Lorva\n";
  return status;
}

}  // namespace lorva::host
