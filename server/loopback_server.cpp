#include "server/loopback_server.h"

#include "engine/core/errors.h"
#include "server/auth.h"
#include "server/event_streams.h"
#include "server/pages.h"
#include "server/web_files.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace lorva::server {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";

// A whole document may arrive in one call (replacing the data).
constexpr std::size_t kMaxBodyBytes = 64u * 1024 * 1024;
// Each open event stream holds a worker for as long as its page stays open.
constexpr std::size_t kWorkers = 16;
// An idle kept-alive connection holds a worker and stop() waits for it to time out: on loopback a
// new connection costs nothing, so keep it short.
constexpr time_t kKeepAliveSeconds = 1;
// How often a quiet event stream checks that its client is still there.
constexpr std::chrono::milliseconds kStreamLivenessCheck{500};
constexpr std::chrono::milliseconds kStreamKeepAlive{15'000};

void refuse(httplib::Response& res, int status, std::string_view message, bool asJson) {
  res.status = status;
  if (asJson) {
    res.set_content(errorBody(message), kJson);
  } else {
    res.set_content(std::string(openFullAddressPage()), kHtml);
  }
  // The request's body (if any) was not read: the connection cannot carry another request.
  res.set_header("Connection", "close");
}

bool isApiPath(const std::string& path) { return path.rfind("/api/", 0) == 0; }

void serveWebFile(const std::string& path, httplib::Response& res) {
  const WebFile* file = isApiPath(path) ? nullptr : findWebFile(path);
  if (!file) {
    res.status = 404;
    return;
  }
  std::string body = decompress(*file);
  if (std::string_view(file->path) == "/index.html") {
    std::string nonce = freshNonce();
    res.set_header("Content-Security-Policy", contentSecurityPolicy(nonce));
    body = withNonce(std::move(body), nonce);
  }
  res.set_content(std::move(body), file->contentType);
}

std::optional<std::string> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

}  // namespace

struct LoopbackServer::Impl {
  Impl(CallFunction call, EventBus& bus) : call(std::move(call)), streams(bus) {}

  httplib::Server::HandlerResponse check(const httplib::Request& req, httplib::Response& res);
  void serveEvents(httplib::Response& res);
  void configure();
  void bind(int port);

  CallFunction call;
  EventStreams streams;
  httplib::Server http;
  std::optional<AccessGate> gate;  // drawn once the port is known
  int port = 0;
  std::thread listener;
  std::atomic<bool> listenerDone{false};
  std::once_flag stopOnce;
};

httplib::Server::HandlerResponse LoopbackServer::Impl::check(const httplib::Request& req,
                                                             httplib::Response& res) {
  using R = httplib::Server::HandlerResponse;
  const bool api = isApiPath(req.path);
  auto origin = header(req, "Origin");
  if (!gate->hostAllowed(req.get_header_value("Host")) ||
      !gate->originAllowed(origin ? std::optional<std::string_view>(*origin) : std::nullopt)) {
    refuse(res, 403, "Origem recusada.", true);
    return R::Handled;
  }
  if (req.path == "/" && req.method == "GET" && req.has_param("token") &&
      gate->secretMatches(req.get_param_value("token"))) {
    res.status = 303;
    res.set_header("Set-Cookie", gate->sessionCookie());
    res.set_header("Location", "/");
    return R::Handled;
  }
  if (!gate->authorised(req.get_header_value("Authorization"), req.get_header_value("Cookie"))) {
    refuse(res, 401, "Acesso não autorizado.", api);
    return R::Handled;
  }
  return R::Unhandled;
}

void LoopbackServer::Impl::serveEvents(httplib::Response& res) {
  // The provider owns the stream; both go when httplib drops the response.
  std::shared_ptr<EventStreams::Stream> stream = streams.open();
  res.set_chunked_content_provider("text/event-stream", [stream](size_t, httplib::DataSink& sink) {
    auto next = stream->next(kStreamLivenessCheck, kStreamKeepAlive);
    if (!next.text.empty() && !sink.write(next.text.data(), next.text.size())) return false;
    if (!next.open) {
      sink.done();
      return true;
    }
    return sink.is_writable();  // false once the client has gone
  });
}

void LoopbackServer::Impl::configure() {
  http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // Plain SO_REUSEADDR: the library's default (SO_REUSEPORT) would let another process share our port.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  http.set_payload_max_length(kMaxBodyBytes);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  http.set_default_headers({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
  });

  http.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return check(req, res); });

  http.Post(R"(/api/call/([A-Za-z0-9._\-]{1,128}))",
            [this](const httplib::Request& req, httplib::Response& res) {
              Reply reply = runCall(call, req.matches[1].str(), req.body);
              res.status = reply.status;
              res.set_content(reply.body, kJson);
            });
  http.Get("/api/events",
           [this](const httplib::Request&, httplib::Response& res) { serveEvents(res); });
  // The face's files; what is not an embedded file falls to the 404 of the error handler.
  http.Get("/.*", [](const httplib::Request& req, httplib::Response& res) { serveWebFile(req.path, res); });

  // Statuses the library sets itself (no route, body too large, malformed request) get a JSON body too.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    std::string_view message = res.status == 404   ? "Endereço não encontrado."
                               : res.status == 413 ? "A requisição é grande demais."
                               : res.status < 500  ? "Requisição inválida."
                                                   : "Erro interno.";
    res.set_content(errorBody(message), kJson);
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(errorBody("Erro interno."), kJson);
  });
}

void LoopbackServer::Impl::bind(int requested) {
  if (requested < 0 || requested > 65535) {
    throw UserError("Porta inválida: " + std::to_string(requested) + ".", "port");
  }
  bool bound = false;
  if (requested == 0) {
    port = http.bind_to_any_port(kLoopback);
    bound = port > 0;
  } else {
    port = requested;
    bound = http.bind_to_port(kLoopback, requested);
  }
  if (!bound) {
    throw UserError("Não foi possível abrir a porta " + std::to_string(requested) + ".", "port");
  }
}

LoopbackServer::LoopbackServer(CallFunction call, EventBus& events, int port)
    : impl_(std::make_unique<Impl>(std::move(call), events)) {
  impl_->configure();
  impl_->bind(port);
  impl_->gate.emplace(impl_->port);
  Impl* impl = impl_.get();
  impl->listener = std::thread([impl] {
    impl->http.listen_after_bind();
    impl->listenerDone = true;
  });
  // httplib's stop() is a no-op until its loop has begun; wait for that so stop() cannot be lost.
  while (!impl->http.is_running() && !impl->listenerDone) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->gate->secret();
}

void LoopbackServer::stop() {
  std::call_once(impl_->stopOnce, [this] {
    impl_->http.stop();
    impl_->streams.closeAll();
    if (impl_->listener.joinable()) impl_->listener.join();
  });
}

std::size_t LoopbackServer::openEventStreams() const { return impl_->streams.openCount(); }

}  // namespace lorva::server
