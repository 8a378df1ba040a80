// The lorva:// scheme: the embedded face at lorva://app/… and the bridge at lorva://app/api/….
// Engine calls run on GLib's worker threads (never on the GTK thread, which must stay responsive);
// every request is finished on the GTK thread.
#include "host/gtk/gtk_parts.h"

#include "engine/api/registry.h"
#include "engine/runtime/engine.h"
#include "host/host_commands.h"
#include "host/trace.h"
#include "server/attachment_file.h"
#include "server/web_files.h"

#include <atomic>
#include <memory>

namespace lorva::host {
namespace {

constexpr std::string_view kCallPrefix = "/api/call/";
constexpr std::string_view kHostPrefix = "/api/host/";

// Counts engine calls and attachment reads that have started but are not yet finished on the GTK
// thread. serveCall and serveAttachment raise it, their finish callbacks lower it, and
// drainSchemeCalls waits for zero.
std::atomic<int> callsInFlight{0};

// Allocated by registerLorvaScheme and deleted by the scheme's destroy notify; it only refers to
// engine and shell, which must outlive the context.
struct SchemeState {
  Engine& engine;
  Shell& shell;
  bool installed;
};

// Copies the body into GBytes because the std::string dies when this returns. It always adds
// nosniff and adds a Content-Security-Policy header only for a non-empty policy, which only
// index.html passes. The function's own references are dropped once the request is finished.
void finish(WebKitURISchemeRequest* request, int status, std::string body, const char* contentType,
            const std::string& policy = {}) {
  gsize size = body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentType);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finishJson(WebKitURISchemeRequest* request, const server::Reply& reply) {
  finish(request, reply.status, reply.body, "application/json; charset=utf-8");
}

// The request body; the bridge's bodies are small JSON texts held in memory by WebKit.
std::string readBody(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buffer[16 * 1024];
  gssize n;
  while ((n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) body.append(buffer, n);
  g_object_unref(stream);
  return body;
}

// g_uri_unescape_segment returns null for an invalid escape such as "%zz" or an encoded NUL, which
// becomes an empty name.
std::string unescape(std::string_view text) {
  gchar* plain = g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr);
  std::string result = plain ? plain : "";
  g_free(plain);
  return result;
}

// Owned by its GTask through the task-data destroy notify; `reply` is written on the worker and
// read in callFinished.
struct CallJob {
  Engine* engine;
  std::string op;
  std::string body;
  server::Reply reply;
};

// Runs on a GLib pool thread: server::runCall parses the body, dispatches through api::call and
// stores the reply in the job. The boolean result only signals completion.
void runCallInWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<CallJob*>(data);
  job->reply =
      server::runCall([job](std::string_view op, const json::value& args) { return api::call(*job->engine, op, args); },
                      job->op, job->body);
  g_task_return_boolean(task, TRUE);
}

// Runs in the main context that was current when g_task_new was called, the GTK thread, so
// finishing the request here is allowed; it also drops the request reference taken in serveCall.
void callFinished(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto* job = static_cast<CallJob*>(g_task_get_task_data(G_TASK(result)));
  finishJson(request, job->reply);
  g_object_unref(request);
  --callsInFlight;
}

void serveCall(SchemeState& state, WebKitURISchemeRequest* request, std::string op) {
  // The body is read here on the GTK thread, so the worker never touches WebKit objects.
  auto* job = new CallJob{&state.engine, std::move(op), readBody(request), {}};
  ++callsInFlight;
  // The extra reference keeps the request alive until callFinished. The task can be unreffed right
  // after starting because a running GTask keeps itself alive until its callback has run.
  GTask* task = g_task_new(nullptr, nullptr, callFinished, g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<CallJob*>(data); });
  g_task_run_in_thread(task, runCallInWorker);
  g_object_unref(task);
}

// An attachment's bytes with the headers the loopback server sends for them.
struct FileJob {
  Engine* engine;
  std::string id;
  server::HttpResponse response;
};

// Like finish, but the headers come from the attachment response: Content-Type also becomes the
// response's content type, and no-store keeps the bytes out of the cache.
void fileFinished(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto* job = static_cast<FileJob*>(g_task_get_task_data(G_TASK(result)));
  gsize size = job->response.body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(job->response.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(job->response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : job->response.headers) {
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
  --callsInFlight;
}

// The id is taken from the path as it stands, without the unescaping that call names and file
// paths get.
void serveAttachment(SchemeState& state, WebKitURISchemeRequest* request, std::string id) {
  auto* job = new FileJob{&state.engine, std::move(id), {}};
  ++callsInFlight;
  GTask* task = g_task_new(nullptr, nullptr, fileFinished, g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<FileJob*>(data); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* file = static_cast<FileJob*>(data);
    file->response = server::attachmentFile(
        [file](std::string_view op, const json::value& args) { return api::call(*file->engine, op, args); }, file->id);
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

// Host commands run on the GTK thread and may answer later, so the request is reffed here and
// released in the reply callback. They are not counted in callsInFlight, so drainSchemeCalls does
// not wait for them.
void serveHostCommand(SchemeState& state, WebKitURISchemeRequest* request, const std::string& command) {
  g_object_ref(request);
  runHostCommand(state.shell, state.installed, command, readBody(request), [request, command](server::Reply reply) {
    trace("host " + command + " " + std::to_string(reply.status));
    finishJson(request, reply);
    g_object_unref(request);
  });
}

// An unknown path gives 404 and a decompression failure gives 500. Only /index.html gets a fresh
// nonce for each load, put into both the page and its Content-Security-Policy.
void serveFile(WebKitURISchemeRequest* request, const std::string& path) {
  const server::WebFile* file = server::findWebFile(path);
  if (!file) return finish(request, 404, "", "text/plain; charset=utf-8");
  try {
    std::string bytes = server::decompress(*file);
    if (std::string_view(file->path) != "/index.html") return finish(request, 200, std::move(bytes), file->contentType);
    std::string nonce = server::freshNonce();
    finish(request, 200, server::withNonce(std::move(bytes), nonce), file->contentType,
           server::contentSecurityPolicy(nonce));
  } catch (const std::exception&) {
    finish(request, 500, "", "text/plain; charset=utf-8");
  }
}

void handle(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<SchemeState*>(data);
  // A URI that does not parse gives an empty host and path, so it ends in the 404 below.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  if (host != "app") return finish(request, 404, "", "text/plain; charset=utf-8");
  // A request with no method is treated as GET.
  std::string method =
      webkit_uri_scheme_request_get_http_method(request) ? webkit_uri_scheme_request_get_http_method(request) : "GET";
  bool call = path.starts_with(kCallPrefix);
  bool command = path.starts_with(kHostPrefix);
  if (call || command) {
    // For example, a GET to /api/call/x gets 405 with a JSON error body.
    if (method != "POST") return finishJson(request, {405, server::errorBody("Use POST.")});
    // The name after the prefix is percent-decoded; for example "/api/host/a%20b" gives the
    // command "a b".
    std::string name = unescape(std::string_view(path).substr(call ? kCallPrefix.size() : kHostPrefix.size()));
    return call ? serveCall(state, request, name) : serveHostCommand(state, request, name);
  }
  // The attachment prefix is tested only after the two bridge prefixes; any other path goes to the
  // embedded files once it has been unescaped.
  if (path.starts_with(server::kFilesPrefix))
    return serveAttachment(state, request, std::string(path.substr(server::kFilesPrefix.size())));
  serveFile(request, unescape(path));
}

}  // namespace

void registerLorvaScheme(WebKitWebContext* context, Engine& engine, Shell& shell, bool installed) {
  auto* state = new SchemeState{engine, shell, installed};
  // WebKit keeps the state for as long as the scheme stays registered and frees it with the
  // destroy notify.
  webkit_web_context_register_uri_scheme(context, "lorva", handle, state,
                                         [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: the face gets a secure context (Web Crypto, storage). CORS-enabled: fetch() may POST to
  // its own origin's bridge.
  webkit_security_manager_register_uri_scheme_as_secure(security, "lorva");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "lorva");
}

// Blocks on the default main context so the finish callbacks can run and lower the count. Call it
// on the GTK thread after the main loop has ended and before the engine is destroyed, so no worker
// still uses it.
void drainSchemeCalls() {
  while (callsInFlight.load() > 0) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace lorva::host
