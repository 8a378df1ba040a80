// The loopback front over real HTTP on 127.0.0.1, with a fake operation function and a real bus.
#include "server/auth.h"
#include "server/loopback_server.h"
#include "server/serve_main.h"
#include "server/web_files.h"

#include "engine/core/errors.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <streambuf>
#include <thread>
#include <vector>

namespace lorva::server {
namespace {

using namespace std::chrono_literals;

// A failure guard only: every wait below ends as soon as its condition holds.
constexpr auto kGuard = 10s;

// Maps each operation name to one outcome. "echo" returns its arguments unchanged. The next four
// throw, in turn, a UserError with a field, a UserError without one, a plain runtime_error and a
// StorageFailure. Any other name throws UnknownOperation, so the status table below can pair each
// outcome with the status and body the server must send.
json::value fakeCall(std::string_view op, const json::value& args) {
  if (op == "echo") return args;
  if (op == "fail") throw UserError("Informe um valor maior que zero.", "amount");
  if (op == "failPlain") throw UserError("Nada a desfazer.");
  // The detail in this message must never reach the client: the 500 case expects only the fixed
  // "Erro interno." text.
  if (op == "crash") throw std::runtime_error("detalhe interno 4111-1111");
  if (op == "full") throw StorageFailure("Não foi possível gravar os dados neste aparelho (disco cheio).");
  throw UnknownOperation("Operação desconhecida: " + std::string(op) + ".");
}

// Spins, yielding the thread, until done() holds, and returns false if kGuard passes first. It is
// used where no condition variable is available to wait on, such as the server's count of open
// event streams.
template <typename Predicate>
bool waitUntil(Predicate done) {
  auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Replaces placeholders such as "{port}" and "{secret}" in a table's text with this run's values.
std::string fill(std::string text, const std::map<std::string, std::string>& values) {
  // Keys are applied in map order, so "{port}" goes before "{secret}". Each occurrence is
  // replaced, scanning again from the start after every replacement. For example, with port 5000,
  // "x_{port}={secret}" becomes "x_5000=" followed by this run's secret.
  for (const auto& [key, value] : values) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

// Every response must carry these two headers, whether it is a success, an error, a redirect or a
// file. The status goes into the failure message to show which response lacked them.
void expectGuardHeaders(const httplib::Response& res) {
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store") << res.status;
  EXPECT_EQ(res.get_header_value("X-Content-Type-Options"), "nosniff") << res.status;
}

// Each test gets its own bus and a server bound to port 0, so the system picks a free port. bus_
// is declared before server_, so the bus is built before the server that receives it and destroyed
// after it.
class ServerTest : public ::testing::Test {
 protected:
  ServerTest() : server_(fakeCall, bus_, 0) {}

  // Takes everything after the "?token=" marker in the launch address; 7 is the marker's length.
  std::string secret() const {
    std::string address = server_.address();
    return address.substr(address.find("?token=") + 7);
  }
  std::string port() const { return std::to_string(server_.port()); }
  // The placeholder table that fill() applies to the case tables for this run's port and secret.
  std::map<std::string, std::string> values() const { return {{"{port}", port()}, {"{secret}", secret()}}; }
  httplib::Headers bearer() const { return {{"Authorization", "Bearer " + secret()}}; }

  // A fresh client per call, with every timeout set to kGuard. A server that never answers then
  // fails the test instead of blocking it.
  httplib::Client client() {
    httplib::Client cli("127.0.0.1", server_.port());
    cli.set_read_timeout(kGuard);
    cli.set_write_timeout(kGuard);
    cli.set_connection_timeout(kGuard);
    return cli;
  }

  EventBus bus_;
  LoopbackServer server_;
};

// 43 base64url characters without padding is the length for 32 bytes: 32 × 4 / 3 = 42.67, rounded
// up to 43.
TEST_F(ServerTest, AddressNamesLoopbackPortAndAFreshBase64UrlSecret) {
  EXPECT_EQ(server_.address(), "http://127.0.0.1:" + port() + "/?token=" + secret());
  EXPECT_GT(server_.port(), 0);
  EXPECT_EQ(secret().size(), 43u);
  EXPECT_EQ(secret().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // A second server on the same bus binds its own free port. Only the token parts are compared, so
  // the check is that each server draws its own secret.
  LoopbackServer other(fakeCall, bus_, 0);
  EXPECT_NE(other.address().substr(other.address().find("?token=")), "?token=" + secret());
}

// Cases that send no Host header rely on the one the client adds itself. The foreign-host case
// without credentials gets 403, not 401, so host and origin are checked before credentials. The
// launch secret sent as a cookie is refused: only the session value set by the redirect below
// opens the API.
TEST_F(ServerTest, EveryApiRequestIsCheckedForHostOriginAndCredentials) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
    const char* error;  // expected "error" text, or null for success
  };
  const Case cases[] = {
      {"no credentials", {}, 401, "Acesso não autorizado."},
      {"wrong bearer", {{"Authorization", "Bearer x{secret}"}}, 401, "Acesso não autorizado."},
      {"secret under another scheme", {{"Authorization", "Basic {secret}"}}, 401, "Acesso não autorizado."},
      {"good bearer", {{"Authorization", "Bearer {secret}"}}, 200, nullptr},
      {"launch secret as the cookie", {{"Cookie", "lorva_session_{port}={secret}"}}, 401, "Acesso não autorizado."},
      {"made-up cookie", {{"Cookie", "lorva_session_{port}=abc"}}, 401, "Acesso não autorizado."},
      {"localhost host", {{"Authorization", "Bearer {secret}"}, {"Host", "localhost:{port}"}}, 200, nullptr},
      {"foreign host (rebinding)",
       {{"Authorization", "Bearer {secret}"}, {"Host", "evil.example:{port}"}},
       403,
       "Origem recusada."},
      {"host without port", {{"Authorization", "Bearer {secret}"}, {"Host", "127.0.0.1"}}, 403, "Origem recusada."},
      {"foreign host, no credentials", {{"Host", "evil.example"}}, 403, "Origem recusada."},
      {"same origin", {{"Authorization", "Bearer {secret}"}, {"Origin", "http://127.0.0.1:{port}"}}, 200, nullptr},
      {"localhost origin", {{"Authorization", "Bearer {secret}"}, {"Origin", "http://localhost:{port}"}}, 200, nullptr},
      {"foreign origin",
       {{"Authorization", "Bearer {secret}"}, {"Origin", "http://evil.example"}},
       403,
       "Origem recusada."},
      {"origin on another port",
       {{"Authorization", "Bearer {secret}"}, {"Origin", "http://127.0.0.1:1"}},
       403,
       "Origem recusada."},
      {"opaque origin", {{"Authorization", "Bearer {secret}"}, {"Origin", "null"}}, 403, "Origem recusada."},
  };
  // SCOPED_TRACE names the case in any failure. Placeholders are filled per case because port and
  // secret differ on every run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    for (const auto& [key, value] : c.headers) headers.emplace(key, fill(value, values()));
    auto res = client().Post("/api/call/echo", headers, R"({"valor":12.5})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // Error responses must match errorBody exactly. A success must echo the request body byte for
    // byte, which shows the call reached fakeCall's "echo".
    EXPECT_EQ(res->body, c.error ? errorBody(c.error) : R"({"valor":12.5})");
    expectGuardHeaders(*res);
  }
}

// Each row pairs a path and body with an exact status and JSON answer. A UserError gives 400, with
// "field" only when one was given. UnknownOperation gives 404, StorageFailure gives 503, and any
// other exception gives 500 with a fixed text. An empty body counts as {}, while a JSON array or
// string is refused like invalid JSON, so only objects pass as arguments.
TEST_F(ServerTest, CallsMapResultsAndErrorsToStatusesAndJson) {
  struct Case {
    const char* name;
    const char* path;
    const char* body;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {"result", "/api/call/echo", R"({"nome":"Conta de luz","valor":-0.1,"itens":[1,"á"]})", 200,
       R"({"nome":"Conta de luz","valor":-0.1,"itens":[1,"á"]})"},
      {"empty body is {}", "/api/call/echo", "", 200, "{}"},
      {"body not JSON", "/api/call/echo", "{valor:1", 400,
       R"({"error":"O corpo da requisição não é um JSON válido."})"},
      {"body an array", "/api/call/echo", "[1]", 400, R"({"error":"O corpo da requisição não é um JSON válido."})"},
      {"body a string", "/api/call/echo", R"("x")", 400, R"({"error":"O corpo da requisição não é um JSON válido."})"},
      {"person's error with field", "/api/call/fail", "{}", 400,
       R"({"error":"Informe um valor maior que zero.","field":"amount"})"},
      {"person's error without field", "/api/call/failPlain", "{}", 400, R"({"error":"Nada a desfazer."})"},
      {"unknown operation", "/api/call/nope", "{}", 404, R"({"error":"Operação desconhecida: nope."})"},
      {"unexpected failure hides its detail", "/api/call/crash", "{}", 500, R"({"error":"Erro interno."})"},
      {"a change that could not be stored", "/api/call/full", "{}", 503,
       R"({"error":"Não foi possível gravar os dados neste aparelho (disco cheio)."})"},
      {"no operation named", "/api/call/", "{}", 404, R"({"error":"Endereço não encontrado."})"},
      {"operation name with odd characters", "/api/call/a%20b", "{}", 404, R"({"error":"Endereço não encontrado."})"},
      {"unknown api path", "/api/other", "{}", 404, R"({"error":"Endereço não encontrado."})"},
  };
  // An empty or odd operation name gets the generic not-found text, not UnknownOperation's, so
  // such names never reach the operation function.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client().Post(c.path, bearer(), c.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.expected);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    expectGuardHeaders(*res);
  }
}

// The launch address answers 303 back to "/" and sets an HttpOnly, SameSite=Strict cookie for path
// "/". Its value is not the launch secret. That cookie alone then opens both the page and the API.
TEST_F(ServerTest, OpeningTheAddressSetsASessionCookieThatAloneOpensThePageAndTheApi) {
  auto opened = client().Get("/?token=" + secret());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 303);
  EXPECT_EQ(opened->get_header_value("Location"), "/");
  expectGuardHeaders(*opened);
  std::string setCookie = opened->get_header_value("Set-Cookie");
  EXPECT_NE(setCookie.find("; HttpOnly"), std::string::npos) << setCookie;
  EXPECT_NE(setCookie.find("; SameSite=Strict"), std::string::npos) << setCookie;
  EXPECT_NE(setCookie.find("; Path=/"), std::string::npos) << setCookie;
  EXPECT_EQ(setCookie.find(secret()), std::string::npos) << "the cookie must not be the launch secret";
  // Keeps only "name=value" and drops the attributes. Putting another cookie in front shows the
  // server finds its own among several.
  std::string cookie = setCookie.substr(0, setCookie.find(';'));
  httplib::Headers withCookie{{"Cookie", "outro=1; " + cookie}};

  auto page = client().Get("/", withCookie);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find(R"(<html lang="pt-BR")"), std::string::npos);
  EXPECT_NE(page->body.find("<title>Lorva</title>"), std::string::npos);
  expectGuardHeaders(*page);

  auto call = client().Post("/api/call/echo", withCookie, R"({"a":1})", "application/json");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 200);
  EXPECT_EQ(call->body, R"({"a":1})");
}

// The list covers no token, an empty token, the real secret with one extra character and a wrong
// token. Each gets a 401 page telling the person to open the full address, and no cookie. The
// lengthened secret failing shows the whole string is compared, not a prefix.
TEST_F(ServerTest, ThePageWithoutAValidTokenOrCookieAsksForTheFullAddress) {
  for (const std::string& path :
       std::vector<std::string>{"/", "/?token=", "/?token=" + secret() + "x", "/?token=abc"}) {
    SCOPED_TRACE(path);
    auto res = client().Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_TRUE(res->get_header_value("Set-Cookie").empty());
    EXPECT_NE(res->body.find("Abra o endereço completo mostrado pelo Lorva."), std::string::npos);
    expectGuardHeaders(*res);
  }
}

// The face's files: decompressed, typed, index.html under a policy whose style nonce is fresh each time
// and whose script hash matches the inline boot script; without the session nothing is served.
TEST_F(ServerTest, ServesTheEmbeddedFaceWithTypesAndAContentSecurityPolicy) {
  // Takes the session cookie first, since every file below is served only with it.
  std::string setCookie = client().Get("/?token=" + secret())->get_header_value("Set-Cookie");
  httplib::Headers withCookie{{"Cookie", setCookie.substr(0, setCookie.find(';'))}};

  auto first = client().Get("/", withCookie);
  auto second = client().Get("/index.html", withCookie);
  ASSERT_TRUE(first && second);
  std::vector<std::string> nonces;
  // "/" and "/index.html" both serve the page. Each load needs a 22-character base64url nonce that
  // also appears on its style tag. The policy must allow 'self' scripts, wasm compilation and the
  // boot script's hash.
  for (const auto* page : {&*first, &*second}) {
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    std::string policy = page->get_header_value("Content-Security-Policy");
    std::smatch nonce;
    ASSERT_TRUE(std::regex_search(policy, nonce, std::regex("'nonce-([A-Za-z0-9_-]{22})'"))) << policy;
    nonces.push_back(nonce[1]);
    EXPECT_NE(page->body.find("<style nonce=\"" + nonces.back() + "\">"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval' '" + std::string(bootScriptHash()) + "'"),
              std::string::npos);
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
    // The inline script's own digest is the one the policy allows.
    size_t open = page->body.find("<script>") + 8;
    std::string script = page->body.substr(open, page->body.find("</script>", open) - open);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    EXPECT_EQ(std::string(bootScriptHash()), "sha256-" + std::string(reinterpret_cast<char*>(b64), n));
  }
  // Two loads must get different nonces, so the nonce is drawn per response, not once per server.
  EXPECT_NE(nonces[0], nonces[1]);

  std::smatch script;
  // The script's file name is read from the page because its suffix is not fixed here. The pattern
  // accepts only uppercase letters and digits in it.
  ASSERT_TRUE(std::regex_search(first->body, script, std::regex(R"re(src="(assets/main-[A-Z0-9]+\.js)")re")));
  struct Row {
    std::string path;
    std::string type;
  };
  // Each file must come with its own content type and no policy header. The same path without the
  // cookie must get 401.
  for (const Row& row : std::vector<Row>{{"/" + script[1].str(), "text/javascript; charset=utf-8"},
                                         {"/assets/palettes.css", "text/css; charset=utf-8"},
                                         {"/assets/fonts/inter.css", "text/css; charset=utf-8"}}) {
    SCOPED_TRACE(row.path);
    auto res = client().Get(row.path, withCookie);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), row.type);
    EXPECT_FALSE(res->body.empty());
    EXPECT_TRUE(res->get_header_value("Content-Security-Policy").empty());
    EXPECT_EQ(client().Get(row.path)->status, 401) << "no file without the session";
  }
  // An unknown asset, a bare "/api/" and a path climbing out with ".." all answer 404, even with a
  // valid session.
  for (const char* missing : {"/assets/nao-existe.js", "/api/", "/../etc/passwd"}) {
    SCOPED_TRACE(missing);
    auto res = client().Get(missing, withCookie);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
  }
}

// Collects an event stream on its own thread until told to leave or the server ends it.
class StreamReader {
 public:
  // A thread runs a streaming GET on /api/events. The response handler records the status and
  // headers. The content receiver appends each chunk, wakes waiters, and returns false once leave_
  // is set, which makes the client cancel. So leaving takes effect only when the next chunk
  // arrives. The lambda holds cli by reference, so the client must outlive the reader.
  StreamReader(httplib::Client& cli, httplib::Headers headers) {
    thread_ = std::thread([this, &cli, headers] {
      auto res = cli.Get(
          "/api/events", headers,
          [this](const httplib::Response& r) {
            std::lock_guard lock(mutex_);
            status_ = r.status;
            contentType_ = r.get_header_value("Content-Type");
            cacheControl_ = r.get_header_value("Cache-Control");
            return true;
          },
          [this](const char* data, size_t size) {
            std::lock_guard lock(mutex_);
            text_.append(data, size);
            changed_.notify_all();
            return !leave_;
          });
      // Set however Get returned (the server ending the stream, a cancel, or a connection error),
      // so waitEnded covers every ending.
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  // leave_ is only seen when a chunk arrives or the stream ends, so the join can wait until one of
  // those happens.
  ~StreamReader() {
    leave();
    if (thread_.joinable()) thread_.join();
  }

  // Text is only appended, never cleared, so a piece that arrived earlier still matches.
  bool waitFor(const std::string& piece) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGuard, [&] { return text_.find(piece) != std::string::npos; });
  }
  bool waitEnded() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGuard, [&] { return ended_; });
  }
  void leave() {
    std::lock_guard lock(mutex_);
    leave_ = true;
  }
  // These getters lock because the reader thread writes the same fields.
  int status() {
    std::lock_guard lock(mutex_);
    return status_;
  }
  std::string contentType() {
    std::lock_guard lock(mutex_);
    return contentType_;
  }
  std::string cacheControl() {
    std::lock_guard lock(mutex_);
    return cacheControl_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_, contentType_, cacheControl_;
  int status_ = 0;
  bool leave_ = false, ended_ = false;
  std::thread thread_;
};

// Each bus event must appear as "event: name", then "data:" with its JSON, then a blank line, in
// the order emitted. Afterwards stop() must return within kGuard while the stream is still open,
// end the reader and leave no open streams.
TEST_F(ServerTest, EventStreamCarriesBusEventsAndStopReturnsWhileItIsOpen) {
  auto cli = client();
  StreamReader reader(cli, bearer());
  // The opening comment is sent once the stream is subscribed, so events emitted after seeing it
  // are certain to reach this stream.
  ASSERT_TRUE(reader.waitFor(": ok\n\n")) << "the stream opens with a comment once subscribed";
  EXPECT_EQ(reader.status(), 200);
  EXPECT_EQ(reader.contentType(), "text/event-stream");
  EXPECT_EQ(reader.cacheControl(), "no-store");

  json::value changed = json::parse(R"({"rev":7,"collections":["transactions","bills"]})");
  bus_.emit({"changed", changed});
  bus_.emit({"toast", json::parse(R"({"text":"Salvo às 10:00"})")});
  EXPECT_TRUE(
      reader.waitFor("event: changed\ndata: {\"rev\":7,\"collections\":[\"transactions\",\"bills\"]}\n\n"
                     "event: toast\ndata: {\"text\":\"Salvo às 10:00\"}\n\n"));

  // stop() runs on another thread so a hang shows up as a timed-out future instead of a blocked
  // test body.
  auto stopped = std::async(std::launch::async, [this] { server_.stop(); });
  ASSERT_EQ(stopped.wait_for(kGuard), std::future_status::ready) << "stop() hung on an open stream";
  EXPECT_TRUE(reader.waitEnded());
  EXPECT_EQ(server_.openEventStreams(), 0u);
}

TEST_F(ServerTest, EventStreamEndsWhenItsClientLeaves) {
  {
    auto cli = client();
    StreamReader reader(cli, bearer());
    ASSERT_TRUE(reader.waitFor(": ok\n\n"));
    EXPECT_EQ(server_.openEventStreams(), 1u);
    reader.leave();
    // After leave(), this event supplies the chunk on which the content receiver returns false and
    // the client cancels.
    bus_.emit({"today", json::parse(R"({"today":"2026-03-02"})")});
    ASSERT_TRUE(reader.waitEnded());
  }
  // The server notices the departed client on its own thread, so the count is polled rather than
  // read once.
  EXPECT_TRUE(waitUntil([&] { return server_.openEventStreams() == 0; }));
  // The worker is free again: the server still answers.
  auto res = client().Post("/api/call/echo", bearer(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// A refused stream must give the JSON 401 body and never count as open.
TEST_F(ServerTest, EventStreamRefusesWithoutCredentials) {
  auto res = client().Get("/api/events");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 401);
  EXPECT_EQ(res->body, errorBody("Acesso não autorizado."));
  EXPECT_EQ(server_.openEventStreams(), 0u);
}

// An output buffer that wakes a waiting thread when its writer flushes.
class FlushSignal : public std::streambuf {
 public:
  // Rechecks for a newline on every wakeup and returns the text held after kGuard even without
  // one. A late or wrong line then fails the comparison instead of hanging.
  std::string waitForLine() {
    std::unique_lock lock(mutex_);
    flushed_.wait_for(lock, kGuard, [&] { return text_.find('\n') != std::string::npos; });
    return text_;
  }

 protected:
  // Called on flush. With no put area set, every character has already gone through xsputn or
  // overflow, so sync only wakes the waiter.
  int sync() override {
    flushed_.notify_all();
    return 0;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    text_.append(s, std::size_t(n));
    return n;
  }
  int_type overflow(int_type c) override {
    // overflow with eof carries no character; not_eof reports success without storing anything.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard lock(mutex_);
    text_ += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::mutex mutex_;
  std::condition_variable flushed_;
  std::string text_;
};

// The address line, followed by a newline, must be flushed first. SIGTERM is sent to this process
// only after that line is seen. runUntilSignalled must then return within kGuard and leave nothing
// serving.
TEST_F(ServerTest, RunUntilSignalledPrintsTheAddressFirstAndStopsOnTerm) {
  FlushSignal buffer;
  std::ostream out(&buffer);
  auto running = std::async(std::launch::async, [&] { runUntilSignalled(server_, out); });
  EXPECT_EQ(buffer.waitForLine(), server_.address() + "\n");

  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  ASSERT_EQ(running.wait_for(kGuard), std::future_status::ready);
  // The httplib result converts to false when no response arrived, as when the connection is
  // refused.
  EXPECT_FALSE(client().Post("/api/call/echo", bearer(), "{}", "application/json")) << "still serving";
}

// Each case must throw a UserError with field "port" and a message naming the port. The cases are
// the port first already holds, and -1 and 65536, the values just outside 0 to 65535.
TEST(ServerPortTest, RefusesABusyPortAndAnOutOfRangeOne) {
  EventBus bus;
  LoopbackServer first(fakeCall, bus, 0);
  struct Case {
    int port;
    const char* message;
  };
  const Case cases[] = {
      {first.port(), "Não foi possível abrir a porta {port}."},
      {-1, "Porta inválida: -1."},
      {65536, "Porta inválida: 65536."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    try {
      LoopbackServer second(fakeCall, bus, c.port);
      // Reached only if the constructor did not throw; the address shows what was opened.
      ADD_FAILURE() << "opened " << second.address();
    } catch (const UserError& e) {
      EXPECT_EQ(e.what(), fill(c.message, {{"{port}", std::to_string(c.port)}}));
      EXPECT_EQ(e.field, "port");
    }
  }
}

// For bearer tokens, the scheme is matched case-insensitively and surrounding and inner spaces are
// skipped. An empty token, another scheme or no space after the scheme gives nullopt. For cookies,
// the name must match exactly, pairs split on ";" with or without a space, and a present name with
// an empty value gives "" rather than nullopt.
TEST(ServerAuthTest, ReadsBearerTokensAndCookies) {
  struct Case {
    const char* header;
    std::optional<std::string_view> token;
  };
  const Case bearers[] = {
      {"Bearer abc", "abc"},       {"bearer abc", "abc"},       {"  Bearer   abc  ", "abc"}, {"Bearer ", std::nullopt},
      {"Basic abc", std::nullopt}, {"Bearerabc", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : bearers) EXPECT_EQ(bearerToken(c.header), c.token) << c.header;

  const Case cookies[] = {
      {"s=abc", "abc"},    {"a=1; s=abc; b=2", "abc"}, {"a=1;s=abc", "abc"}, {"ss=abc", std::nullopt},
      {"s", std::nullopt}, {"", std::nullopt},         {"s=", ""},
  };
  for (const Case& c : cookies) EXPECT_EQ(cookieValue(c.header, "s"), c.token) << c.header;
}

// Output carries no padding: one byte gives two characters. The last case uses the two 6-bit
// values, 62 and 63, whose characters differ from standard base64.
TEST(ServerAuthTest, EncodesBase64UrlWithoutPaddingAndComparesWholeSecrets) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"\xfb\xff", "-_8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64Url(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.text);
  }
  // Only identical strings match: a differing character, a longer string or an empty one against a
  // non-empty one all compare unequal.
  EXPECT_TRUE(sameSecret("abc", "abc"));
  EXPECT_FALSE(sameSecret("abc", "abd"));
  EXPECT_FALSE(sameSecret("abc", "abcd"));
  EXPECT_FALSE(sameSecret("", "a"));
}

}  // namespace
}  // namespace lorva::server
