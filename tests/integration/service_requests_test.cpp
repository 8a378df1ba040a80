// The HTTP client's address rules and the maker's-server conventions, against a fake server on
// loopback: tokens sent, status texts, malformed answers and the account store's messages.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/platform/http.h"
#include "engine/sync/service.h"
#include "tests/support/fake_http.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeHttp;
using testing::TestEngine;

// The maker's server, as far as these calls need it; remembers the last Authorization header.
struct FakeServer {
  // Guards lastAuth and calls, which handlers update on the server's threads.
  std::mutex mutex;
  std::string lastAuth;
  int calls = 0;
  // Handlers capture note by value, so each keeps a valid copy after this setup function returns.
  // note itself reaches the struct through this.
  FakeHttp http{[this](httplib::Server& s) {
    auto note = [this](const httplib::Request& req) {
      std::lock_guard lock(mutex);
      lastAuth = req.get_header_value("Authorization");
      ++calls;
    };
    s.Get("/vapid", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.set_content(R"({"publicKey":"k"})", "application/json");
    });
    s.Post("/schedule", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      // Puts the raw request body under "echo" so tests can see exactly what was sent.
      res.set_content(R"({"ok":true,"echo":)" + req.body + "}", "application/json");
    });
    // Records the request, then answers 401 with an empty body.
    s.Get("/denied", [=](const httplib::Request& req, httplib::Response& res) { note(req), res.status = 401; });
    s.Get("/boom", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.status = 500;
      res.set_content("falhou", "text/plain");
    });
    s.Get("/garbage", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.set_content("<html>", "text/html");
    });
    s.Get("/redirect", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      // httplib's redirect defaults to 302, the status the client test expects to receive back.
      res.set_redirect("/vapid");
    });
    // The body's "reply" picks the answer. "ok" returns a token. The named failures return a
    // status with an error code, one of them with an "until" time. "teapot" returns 418 with a
    // body that is not JSON, and anything else returns 200 with a body that is not JSON.
    s.Post("/account/login", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      std::string reply = json::getString(json::parse(req.body), "reply");
      if (reply == "ok") return res.set_content(R"({"token":"tk"})", "application/json");
      auto [status, body] = std::pair<int, std::string>{
          reply == "wrong"     ? std::pair<int, std::string>{401, R"({"error":"wrong"})"}
          : reply == "tooMany" ? std::pair<int, std::string>{429, R"({"error":"too_many"})"}
          : reply == "locked"  ? std::pair<int, std::string>{429, R"({"error":"locked","until":"2025-05-28T12:15:00"})"}
          : reply == "lockedNoTime" ? std::pair<int, std::string>{429, R"({"error":"locked"})"}
          : reply == "teapot"       ? std::pair<int, std::string>{418, "não é json"}
                                    : std::pair<int, std::string>{200, "não é json"}};
      res.status = status;
      res.set_content(body, "application/json");
    });
    s.Get("/account/me", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      res.set_content(R"({"email":"a@b.c"})", "application/json");
    });
    // The file name in the path picks the status and body; any name not listed gets 404.
    s.Get(R"(/account/files/(.+))", [=](const httplib::Request& req, httplib::Response& res) {
      note(req);
      std::string name = req.matches[1];
      struct Reply {
        int status;
        const char* body;
      };
      Reply reply = name == "ok.json"           ? Reply{200, R"({"content":"x","sha":"1"})"}
                    : name == "conflict.json"   ? Reply{409, "{}"}
                    : name == "quota.json"      ? Reply{403, R"({"error":"quota"})"}
                    : name == "unverified.json" ? Reply{403, R"({"error":"unverified"})"}
                    : name == "big.json"        ? Reply{413, "{}"}
                    : name == "busy.json"       ? Reply{503, "{}"}
                    : name == "expired.json"    ? Reply{401, "{}"}
                    : name == "odd.json"        ? Reply{418, "{}"}
                                                : Reply{404, "{}"};
      res.status = reply.status;
      res.set_content(reply.body, "application/json");
    });
  }};
  // Copies under the lock, since server threads write lastAuth.
  std::string auth() {
    std::lock_guard lock(mutex);
    return lastAuth;
  }
};

// Builds a request with only the URL set; every other field keeps its default.
HttpRequest get(const std::string& url) {
  HttpRequest r;
  r.url = url;
  return r;
}

// A port where nothing listens: a fake that has been stopped.
int closedPort() {
  FakeHttp gone([](httplib::Server&) {});
  return gone.port();
}

TEST(HttpClient, CallsOnlyAllowedAddresses) {
  FakeServer fake;
  Config config = parseConfig(json::stringify(
      json::object{{"endpoints", json::object{{"server", fake.http.base()}}}, {"allowLoopbackHttp", true}}));
  HttpClient http(config);
  EXPECT_EQ(http.send(get(fake.http.base() + "/vapid")).status, 200);
  // Redirects are handed back, never followed.
  EXPECT_EQ(http.send(get(fake.http.base() + "/redirect")).status, 302);

  const std::string refused[] = {
      "http://127.0.0.1:" + std::to_string(closedPort()) + "/x",          // loopback, but another port
      "https://example.com/",                                             // not on the list
      "http://localhost:" + std::to_string(fake.http.port()) + "/vapid",  // another spelling of the host
      "gopher://127.0.0.1/",
  };
  // An unchanged call count after the refusals shows each one was stopped before any request went
  // out.
  int before = fake.calls;
  for (const auto& url : refused) EXPECT_THROW(http.send(get(url)), AddressRefused) << url;

  // With loopback http disallowed, even the configured server's own address is refused.
  Config strict = config;
  strict.allowLoopbackHttp = false;
  EXPECT_THROW(HttpClient(strict).send(get(fake.http.base() + "/vapid")), AddressRefused);
  EXPECT_EQ(fake.calls, before) << "a refused address must see no traffic";
}

// The unauthenticated call sends no Authorization header and creates no token. The first
// authenticated call draws a 43-character base64url token, stores it as "server-token" and sends
// it as "Bearer <token>". Later calls reuse the stored value.
TEST(DeviceRequest, TokenCreatedOnceAndSent) {
  FakeServer fake;
  TestEngine t(json::object{{"server", fake.http.base() + "/"}});
  EXPECT_FALSE(t.secret("server-token"));

  json::value vapid = t.call("deviceRequest", json::parse(R"({"path":"/vapid","options":{"authenticated":false}})"));
  EXPECT_EQ(json::getString(vapid, "publicKey"), "k");
  EXPECT_EQ(fake.auth(), "");
  EXPECT_FALSE(t.secret("server-token")) << "an unauthenticated call creates no token";

  json::value answer =
      t.call("deviceRequest", json::parse(R"({"path":"/schedule","options":{"method":"POST","body":{"a":1}}})"));
  EXPECT_EQ(json::stringify(json::getObject(answer.as_object(), "echo")), R"({"a":1})");
  auto token = t.secret("server-token");
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 43u);
  EXPECT_EQ(token->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_EQ(fake.auth(), "Bearer " + *token);
  t.call("deviceRequest", json::parse(R"({"path":"/schedule","options":{"method":"POST","body":{}}})"));
  EXPECT_EQ(t.secret("server-token"), token) << "kept, not drawn again";
}

// Each row maps a server answer to a message. 401 means the token was refused, and any other
// failing status is named by its number. A body that is not JSON fails, and so does one lacking a
// key listed in "require"; /vapid has no "ttl". A path containing ".." is refused with its own
// message.
TEST(DeviceRequest, Failures) {
  FakeServer fake;
  TestEngine t(json::object{{"server", fake.http.base()}});
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {R"({"path":"/denied"})", "Token do servidor recusado."},
      {R"({"path":"/boom"})", "O servidor respondeu 500."},
      {R"({"path":"/garbage"})", "O servidor respondeu sem os dados esperados."},
      {R"({"path":"/vapid","options":{"require":["publicKey","ttl"]}})",
       "O servidor respondeu sem os dados esperados."},
      {R"({"path":"/../etc"})", "Endereço de serviço inválido: /../etc."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] { t.call("deviceRequest", json::parse(c.args)); }), c.message) << c.args;

  // Called directly, the service function throws ServiceError carrying the status and raw body.
  // The call layer turns that into the message checked above.
  try {
    sync::deviceRequest(*t.engine, "/boom", {});
    FAIL();
  } catch (const sync::ServiceError& e) {
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.body, "falhou");
  }

  // An unreachable server gets a message to check the address and connection. An engine with no
  // server configured answers with the demo-version text.
  TestEngine offline(json::object{{"server", "http://127.0.0.1:" + std::to_string(closedPort())}});
  EXPECT_EQ(errorOf([&] { offline.call("deviceRequest", json::parse(R"({"path":"/vapid"})")); }),
            "Não consegui falar com o servidor. Confira o endereço e a internet.");
  TestEngine demo;
  EXPECT_EQ(errorOf([&] { demo.call("deviceRequest", json::parse(R"({"path":"/vapid"})")); }), sync::kDemoVersion);
}

// Login errors are mapped by error code. "locked" with "until" names the clock time from that
// field, and "locked" without it names a fixed wait. A status with no known code is named by its
// number.
TEST(AccountRequest, MessagesByCode) {
  FakeServer fake;
  TestEngine t(json::object{{"server", fake.http.base()}});
  struct Case {
    const char* reply;
    const char* message;
  } cases[] = {
      {"wrong", "E-mail ou senha não conferem. Depois de 5 tentativas, a conta espera 15 minutos."},
      {"tooMany", "Muitos cadastros feitos desta rede hoje. Tente de novo amanhã."},
      {"locked", "Muitas tentativas erradas. Tente de novo às 12:15."},
      {"lockedNoTime", "Muitas tentativas erradas. Tente de novo daqui a 15 minutos."},
      {"teapot", "O servidor respondeu 418."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] {
                t.call("accountRequest",
                       json::object{{"path", "/account/login"}, {"body", json::object{{"reply", c.reply}}}});
              }),
              c.message)
        << c.reply;

  EXPECT_EQ(json::getString(t.call("accountRequest", json::parse(R"({"path":"/account/login","body":{"reply":"ok"}})")),
                            "token"),
            "tk");
  // An unreadable 200 answer becomes an empty object, unless "require" lists keys, in which case
  // the next call shows it fails.
  EXPECT_EQ(json::stringify(t.call("accountRequest", json::parse(R"({"path":"/account/login","body":{"reply":"?"}})"))),
            "{}")
      << "an unreadable answer is an empty object";
  EXPECT_EQ(errorOf([&] {
              t.call("accountRequest",
                     json::parse(R"({"path":"/account/login","body":{"reply":"?"},"require":["token"]})"));
            }),
            "O servidor respondeu sem os dados esperados.");

  // An authenticated call with no stored account token fails with the expired-session message. The
  // unchanged count shows it never reached the server. Once a token is set, it is sent under the
  // "Account" scheme, unlike the device calls' "Bearer".
  int before = fake.calls;
  EXPECT_EQ(errorOf([&] {
              t.call("accountRequest", json::parse(R"({"path":"/account/me","method":"GET","authenticated":true})"));
            }),
            "A sessão da conta expirou. Entre de novo.");
  EXPECT_EQ(fake.calls, before) << "no token: no call";
  t.setSecret("account-token", "conta-1");
  t.call("accountRequest", json::parse(R"({"path":"/account/me","method":"GET","authenticated":true})"));
  EXPECT_EQ(fake.auth(), "Account conta-1");

  // The account path's offline message differs from the device path's and notes that local data
  // stays available.
  TestEngine offline(json::object{{"server", "http://127.0.0.1:" + std::to_string(closedPort())}});
  EXPECT_EQ(errorOf([&] { offline.call("accountRequest", json::parse(R"({"path":"/account/login"})")); }),
            "Não deu para falar com o servidor. Confira a internet e tente de novo. O que já está neste aparelho "
            "continua disponível.");
}

// Every message starts with the label and ": ". With no account token the call fails before any
// request. With one, 200 returns the reply under "body" and 404 returns null. Two 403 answers are
// told apart by their error code, and an unlisted status is named by its number.
TEST(AccountFileRequest, MessagesCarryTheLabel) {
  FakeServer fake;
  TestEngine t(json::object{{"server", fake.http.base()}});
  auto request = [&](const std::string& name) {
    return t.call("accountFileRequest", json::object{{"name", name}, {"label", "Envio à nuvem do Lorva"}});
  };
  EXPECT_EQ(errorOf([&] { request("ok.json"); }),
            "Envio à nuvem do Lorva: a sessão da conta expirou. Entre de novo em Ajustes › Conta e armazenamento.");
  t.setSecret("account-token", "conta-1");
  EXPECT_EQ(json::getString(json::getObject(request("ok.json").as_object(), "body"), "sha"), "1");
  EXPECT_TRUE(request("missing.json").is_null());
  struct Case {
    const char* name;
    const char* tail;
  } cases[] = {
      {"conflict.json",
       "a nuvem mudou enquanto este aparelho enviava. Sincronize de novo para não perder as alterações do outro "
       "aparelho."},
      {"quota.json", "o espaço da conta acabou. Apague anexos antigos ou use o GitHub."},
      {"unverified.json", "confirme o seu e-mail em Ajustes › Conta e armazenamento para começar a sincronizar."},
      {"big.json", "o arquivo passou do tamanho permitido."},
      {"busy.json", "o servidor está ocupado. Tente de novo em instantes."},
      {"expired.json", "a sessão da conta expirou. Entre de novo em Ajustes › Conta e armazenamento."},
      {"odd.json", "o servidor respondeu 418."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] { request(c.name); }), std::string("Envio à nuvem do Lorva: ") + c.tail) << c.name;
  EXPECT_EQ(fake.auth(), "Account conta-1");
}

}  // namespace
}  // namespace lorva
