// The web view that shows the face: its context with persistent storage, the navigation policy
// (only lorva://app/ inside; http, https, mailto and tel to the system's handler; nothing else) and
// the delivery of events into the page.
#include "host/gtk/gtk_parts.h"

#include "host/shell.h"
#include "host/trace.h"

#include <memory>

namespace lorva::host {
namespace {

// Prefix that `onDecidePolicy` compares with `starts_with`: any address beginning with it, and
// about:blank, counts as inside the view.
constexpr std::string_view kAppOrigin = "lorva://app/";

// Tracing only: tells the host once the boot screen has left the page (the face finished booting).
constexpr const char* kBootWatch = R"JS((() => {
  const done = () => !document.getElementById("boot") && document.getElementById("root")?.childElementCount > 0;
  const report = () => {
    if (!done()) return;
    observer.disconnect();
    window.webkit.messageHandlers.lorvaTrace.postMessage("booted");
  };
  const observer = new MutationObserver(report);
  document.addEventListener("DOMContentLoaded", () => {
    observer.observe(document.body, { childList: true, subtree: true });
    report();
  });
})();)JS";

// Returning FALSE for any other decision type leaves that decision to WebKit's default; TRUE means
// it was settled here. A new-window action is never used, even for an app address. Example: a
// navigation action to "mailto:x" is not inside, `opensWithSystem` accepts it, so it is launched
// and the view ignores it.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool inside = uri.starts_with(kAppOrigin) || uri == "about:blank";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && inside) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Never inside the view: a link either leaves for the system's handler or goes nowhere.
  if (opensWithSystem(uri)) {
    // Only the scheme (for example "mailto") is traced, so the rest of the address never reaches
    // stderr.
    trace("opened with the system: " + uri.substr(0, uri.find(':')));
    // No error is collected here: the view ignores the navigation whether or not the launch
    // succeeds.
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Traces each change of the view's address; the getter can give null, hence the check.
void onUriChanged(WebKitWebView* view, GParamSpec*, gpointer) {
  if (const char* uri = webkit_web_view_get_uri(view)) trace(std::string("uri ") + uri);
}

// Owned by the signal connection and deleted by its destroy callback in `createWebView`. `fired`
// limits `onBooted` to one call per view, even if the page posts again, for example after a reload
// re-runs the script.
struct BootWatch {
  std::function<void()> onBooted;
  bool fired = false;
};

// Any message on the "lorvaTrace" channel counts as booted; its content is not read.
void onTraceMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* watch = static_cast<BootWatch*>(data);
  if (watch->fired) return;
  watch->fired = true;
  trace("face booted");
  watch->onBooted();
}

// One per evaluation, heap-allocated in `deliverToPage`. It carries the event name to
// `onDelivered`, which takes ownership.
struct Delivery {
  std::string name;
};

void onDelivered(GObject* source, GAsyncResult* result, gpointer data) {
  // The unique_ptr frees the Delivery on every path through this callback.
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // Taken only when the expression gave a truthy value: a page without `__lorvaHostEvent` yields
  // false, and a script error yields no value plus an error, so both are traced as dropped.
  bool taken = value && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  trace("event " + delivery->name + (taken ? " delivered" : " dropped"));
}

}  // namespace

// Website data goes to `<storageDir>/webview` and cache to `<storageDir>/webview-cache`, so stored
// page data persists between runs.
WebKitWebContext* createWebContext(const std::string& storageDir) {
  std::string data = storageDir + "/webview";
  std::string cache = storageDir + "/webview-cache";
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(manager);
  return context;
}

// The trace script is added before the view exists, and signals are connected before the load, so
// the very first document gets the script and its navigation passes through `onDecidePolicy`.
// Without tracing, `onBooted` is dropped and never called.
WebKitWebView* createWebView(WebKitWebContext* context, std::function<void()> onBooted) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (tracing()) {
    auto* watch = new BootWatch{std::move(onBooted)};
    g_signal_connect_data(
        content, "script-message-received::lorvaTrace", G_CALLBACK(onTraceMessage), watch,
        [](gpointer data, GClosure*) { delete static_cast<BootWatch*>(data); }, GConnectFlags(0));
    // Registering the handler is what gives the page `window.webkit.messageHandlers.lorvaTrace`,
    // which the boot script posts to.
    webkit_user_content_manager_register_script_message_handler(content, "lorvaTrace");
    // Injected at document start in the top frame, so its DOMContentLoaded listener is attached
    // before that event fires.
    WebKitUserScript* script = webkit_user_script_new(kBootWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, tracing());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  // The view was given `settings` and `content` as construction properties; the local references
  // end here.
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "notify::uri", G_CALLBACK(onUriChanged), nullptr);
  webkit_web_view_load_uri(view, "lorva://app/");
  return view;
}

// `jsonData` is spliced in verbatim and must be valid JSON text. Example: name "went-to-tray" with
// data "null" gives `(window.__lorvaHostEvent ? window.__lorvaHostEvent("went-to-tray", null) :
// false)`.
void deliverToPage(WebKitWebView* view, std::string_view name, const std::string& jsonData) {
  // The name travels as a JSON string literal; the data is already JSON text.
  std::string script = "(window.__lorvaHostEvent ? window.__lorvaHostEvent(" + json::stringify(json::value(name)) +
                       ", " + jsonData + ") : false)";
  // The length is passed explicitly. The `Delivery` allocated here is freed in `onDelivered`.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, onDelivered, new Delivery{std::string(name)});
}

}  // namespace lorva::host
