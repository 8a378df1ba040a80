// The loopback server under clients that hold on: many event streams and slow or oversized heads must not
// stop it from answering, and every request head is read under hard limits. The request handling itself
// is driven without a socket through answerBytes, byte for byte.
#include "server/loopback_server.h"
#include "server/request_handler.h"

#include "engine/core/errors.h"
#include "tests/support/raw_http.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lorva::server {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;

// Operation handler for these tests: "echo" returns its arguments unchanged, and any other
// operation throws UserError.
json::value echo(std::string_view op, const json::value& args) {
  if (op == "echo") return args;
  throw UserError("Operação desconhecida: " + std::string(op) + ".");
}

// The server's address carries the secret after "?token=". The 7 is that marker's length.
std::string secretOf(const LoopbackServer& server) {
  std::string address = server.address();
  return address.substr(address.find("?token=") + 7);
}

// A bearer-authorised GET of the event stream, with a Host header naming the server's port.
std::string streamRequest(int port, const std::string& secret) {
  return "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: Bearer " + secret +
         "\r\n\r\n";
}

bool contains(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// With httplib each stream and each unfinished head held one of sixteen workers: the seventeenth
// client waited forever.
TEST(ServerLimits, AnswersWhileManyEventStreamsAndSlowClientsAreOpen) {
  EventBus bus;
  // Port 0 lets the system choose a free port, which port() then reports.
  LoopbackServer server(echo, bus, 0);
  const int port = server.port();
  const std::string secret = secretOf(server);
  std::vector<std::unique_ptr<RawConnection>> streams, slow;
  // 24 event streams and 24 unfinished heads are opened together, and a normal call must still get
  // its answer.
  for (int i = 0; i < 24; ++i) {
    streams.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(streams.back()->send(streamRequest(port, secret)));
    slow.push_back(std::make_unique<RawConnection>(port));
    // The request line and Host header are sent without the closing blank line, so this head never
    // completes.
    ASSERT_TRUE(slow.back()->send("POST /api/call/echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"));
  }
  for (auto& stream : streams) {
    // Each stream must first receive the ": ok" comment, which shows the server accepted every
    // stream before the call is made.
    ASSERT_TRUE(contains(stream->readUntil([](const std::string& t) { return contains(t, ": ok\n\n"); }), ": ok\n\n"));
  }
  RawConnection call(port);
  ASSERT_TRUE(call.send(testing::postRequest(port, secret, "/api/call/echo", R"({"a":1})")));
  std::string response = call.response();
  EXPECT_EQ(testing::statusOf(response), 200) << response;
  EXPECT_EQ(testing::bodyOf(response), R"({"a":1})");

  // A single bus event must reach all 24 streams as an event frame with its name and JSON data.
  bus.emit({"changed", json::parse(R"({"rev":3})")});
  for (auto& stream : streams) {
    auto& text =
        stream->readUntil([](const std::string& t) { return contains(t, "event: changed\ndata: {\"rev\":3}\n\n"); });
    EXPECT_TRUE(contains(text, "event: changed\ndata: {\"rev\":3}\n\n"));
  }
  // The slow clients and the call did not close any stream: all 24 are still counted.
  EXPECT_EQ(server.openEventStreams(), 24u);
}

// 300 MB of headers without credentials once grew the server to 526 MB: a head is refused past its limit.
TEST(ServerLimits, AHeadPastItsLimitIsRefusedAndTheConnectionClosed) {
  EventBus bus;
  LoopbackServer server(echo, bus, 0);
  RawConnection flood(server.port());
  std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  // Lines of about 120 bytes are added until the head reaches 64 KiB. It has no Authorization, so
  // the size limit alone must refuse it.
  for (int i = 0; head.size() < 64 * 1024; ++i)
    head += "X-Enchimento-" + std::to_string(i) + ": " + std::string(100, 'a') + "\r\n";
  flood.send(head);  // the server may close before taking all of it
  std::string response = flood.response();
  // The refusal is a 431 with a JSON error and Connection: close, after which the server closes
  // the socket.
  EXPECT_EQ(testing::statusOf(response), 431) << response;
  EXPECT_EQ(testing::bodyOf(response), R"({"error":"Os cabeçalhos da requisição são grandes demais."})");
  EXPECT_TRUE(contains(response, "Connection: close\r\n"));
  EXPECT_TRUE(flood.waitClosed());
}

TEST(ServerLimits, AClientThatTricklesItsHeadIsDroppedAfterTheHeadTimeout) {
  EventBus bus;
  Timeouts timeouts;
  // A 300 ms deadline for the whole head.
  timeouts.head = 300ms;
  LoopbackServer server(echo, bus, 0, timeouts);
  // This client never sends anything and must be closed by the same deadline.
  RawConnection silent(server.port());
  RawConnection trickling(server.port());
  std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nX-Lento: ";
  bool open = true;
  // One byte at a time keeps every read short; only the whole head's deadline ends it.
  for (std::size_t i = 0; open; ++i) {
    // Each byte of the head is sent, then 'a' repeats inside the unfinished X-Lento value, so the
    // head never ends.
    open = trickling.send(std::string(1, i < head.size() ? head[i] : 'a'));
    // waitClosed(20ms) both paces the sends and notices when the server has closed.
    if (open) open = !trickling.waitClosed(20ms);
    // 2000 bytes at up to 20 ms each bounds the test at about 40 s if the deadline never fires.
    ASSERT_LT(i, 2000u) << "still open after " << i << " bytes";
  }
  EXPECT_TRUE(silent.waitClosed());
}

TEST(ServerLimits, AQuietEventStreamSendsKeepAliveComments) {
  EventBus bus;
  Timeouts timeouts;
  // With a 50 ms keep-alive the stream soon sends a comment after its first ": ok".
  timeouts.streamKeepAlive = 50ms;
  LoopbackServer server(echo, bus, 0, timeouts);
  RawConnection stream(server.port());
  ASSERT_TRUE(stream.send(streamRequest(server.port(), secretOf(server))));
  auto& text = stream.readUntil([](const std::string& t) { return contains(t, "\r\n: \n\n\r\n"); });
  EXPECT_TRUE(contains(text, "Transfer-Encoding: chunked\r\n")) << text;
  // Chunk sizes are hexadecimal byte counts: ": ok\n\n" is 6 bytes and the keep-alive ": \n\n" is
  // 4.
  EXPECT_TRUE(contains(text, "6\r\n: ok\n\n\r\n4\r\n: \n\n\r\n")) << text;
}

// The handling of one connection's bytes, without a socket: what a fuzzer drives.
class AnswerBytes : public ::testing::Test {
 protected:
  // The gate's port 8080 matches the Host header and the lorva_session_8080 cookie used below.
  // "segredo" is the bearer value and "sessao" the cookie value.
  AnswerBytes() : gate_(8080, "segredo", "sessao"), handler_(gate_, echo) {}
  // Feeds the bytes as one connection's input and returns every answer byte written for them.
  std::string answer(const std::string& bytes) { return answerBytes(handler_, bytes); }

  AccessGate gate_;
  RequestHandler handler_;
};

TEST_F(AnswerBytes, ReadsHeadsStrictlyAndAnswersEachRequestInOrder) {
  const std::string host = "Host: 127.0.0.1:8080\r\n";
  const std::string auth = "Authorization: Bearer segredo\r\n";
  const std::string call = "POST /api/call/echo HTTP/1.1\r\n";
  struct Case {
    const char* name;
    std::string request;
    // An empty statuses list means the input is incomplete and nothing was written.
    std::vector<int> statuses;  // every answer's status, in order
    std::string lastBody;
  };
  // Identical repeated Content-Length values pass, while differing values, a list or a non-number
  // fail. A chunked body gets 501. Host must appear exactly once. Folded lines, a space before the
  // colon or an extra space in the request line give 400. HTTP/1.0 without Host gets 403. Bare
  // line feeds work, and pipelined requests are answered in order. 67108865 bytes is one more than
  // 64 MiB, refused before any body arrives.
  const Case cases[] = {
      {"one call", call + host + auth + "Content-Length: 7\r\n\r\n{\"a\":1}", {200}, R"({"a":1})"},
      {"the same Content-Length twice",
       call + host + auth + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
       {200},
       "{}"},
      {"two different Content-Length",
       call + host + auth + "Content-Length: 2\r\nContent-Length: 7\r\n\r\n{}",
       {400},
       R"({"error":"Content-Length inválido ou repetido com valores diferentes."})"},
      {"Content-Length not a number",
       call + host + auth + "Content-Length: 2x\r\n\r\n{}",
       {400},
       R"({"error":"Content-Length inválido ou repetido com valores diferentes."})"},
      {"Content-Length as a list",
       call + host + auth + "Content-Length: 2, 2\r\n\r\n{}",
       {400},
       R"({"error":"Content-Length inválido ou repetido com valores diferentes."})"},
      {"chunked body",
       call + host + auth + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       {501},
       R"({"error":"Codificação de transferência não aceita: envie o corpo com Content-Length."})"},
      {"no Host", call + auth + "Content-Length: 2\r\n\r\n{}", {400}, R"({"error":"Requisição inválida."})"},
      {"two Hosts",
       call + host + host + auth + "Content-Length: 2\r\n\r\n{}",
       {400},
       R"({"error":"Requisição inválida."})"},
      {"folded header line",
       call + host + auth + "X-Dobra: a\r\n b\r\n\r\n",
       {400},
       R"({"error":"Requisição inválida."})"},
      {"space before the colon",
       call + host + auth + "Content-Length : 2\r\n\r\n{}",
       {400},
       R"({"error":"Requisição inválida."})"},
      {"request line with three spaces",
       "POST  /api/call/echo HTTP/1.1\r\n" + host + "\r\n",
       {400},
       R"({"error":"Requisição inválida."})"},
      {"HTTP/2.0",
       "POST /api/call/echo HTTP/2.0\r\n" + host + "\r\n",
       {505},
       R"({"error":"Versão de HTTP não aceita."})"},
      {"HTTP/1.0 without Host",
       "POST /api/call/echo HTTP/1.0\r\n" + auth + "\r\n",
       {403},
       R"({"error":"Origem recusada."})"},
      {"bare line feeds",
       "POST /api/call/echo HTTP/1.1\nHost: 127.0.0.1:8080\nAuthorization: Bearer segredo\nContent-Length: 2\n\n{}",
       {200},
       "{}"},
      {"two requests in one write",
       call + host + auth + "Content-Length: 7\r\n\r\n{\"a\":1}" + call + host + auth +
           "Content-Length: 7\r\n\r\n{\"b\":2}",
       {200, 200},
       R"({"b":2})"},
      {"a body longer than announced: the rest is no request",
       call + host + auth + "Content-Length: 5\r\n\r\n{\"a\":1}" + call + host + auth + "\r\n",
       {400, 400},
       R"({"error":"Requisição inválida."})"},
      {"Connection: close ends the answers",
       call + host + auth + "Connection: close\r\nContent-Length: 2\r\n\r\n{}" + call + host + auth + "\r\n",
       {200},
       "{}"},
      {"a body over the limit is refused unread",
       call + host + auth + "Content-Length: 67108865\r\n\r\n",
       {413},
       R"({"error":"A requisição é grande demais."})"},
      {"no credentials, with a body",
       call + host + "Content-Length: 2\r\n\r\n{}" + call + host + auth + "\r\n",
       {401},
       R"({"error":"Acesso não autorizado."})"},
      {"no credentials, then credentials",
       call + host + "\r\n" + call + host + auth + "Content-Length: 2\r\n\r\n{}",
       {401, 200},
       "{}"},
      {"body that is not UTF-8",
       call + host + auth + "Content-Length: 16\r\n\r\n{\"nome\":\"Ver\xe3o\"}",
       {400},
       R"({"error":"O corpo da requisição não é um texto UTF-8 válido."})"},
      {"a method other than GET and POST",
       "PUT /api/call/echo HTTP/1.1\r\n" + host + auth + "\r\n",
       {405},
       R"({"error":"Método não permitido."})"},
      {"an unfinished body waits", call + host + auth + "Content-Length: 9\r\n\r\n{}", {}, ""},
      {"an unfinished head waits", call + host, {}, ""},
  };
  // A 401 for a request with a body ends the answers there. A 401 for a request with no body lets
  // the next request on the same input be answered.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = answer(c.request);
    std::vector<int> statuses;
    std::string last;
    while (!out.empty()) {
      // Splits the output one response at a time. A zero length means the rest does not parse as a
      // whole response, and the assertion stops the case.
      size_t length = RawConnection::responseLength(out);
      ASSERT_GT(length, 0u) << out;
      statuses.push_back(testing::statusOf(out));
      last = testing::bodyOf(out.substr(0, length));
      out.erase(0, length);
    }
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(last, c.lastBody);
  }
}

TEST_F(AnswerBytes, AsksForTheBodyOnlyOnceTheHeadPassedAndKnowsTheEventStream) {
  const std::string host = "Host: 127.0.0.1:8080\r\n";
  std::string expecting = "POST /api/call/echo HTTP/1.1\r\n" + host +
                          "Authorization: Bearer segredo\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n{}";
  // With Expect: 100-continue and valid credentials, the interim 100 Continue comes before the
  // 200.
  EXPECT_TRUE(answer(expecting).starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"));
  std::string refused = "POST /api/call/echo HTTP/1.1\r\n" + host + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n";
  // Without credentials, the 401 comes first and no 100 Continue is sent.
  EXPECT_TRUE(answer(refused).starts_with("HTTP/1.1 401 Unauthorized\r\n")) << "no 100 Continue without credentials";

  // The stream is authorised by the session cookie. Once it starts, the pipelined GET / after it
  // gets no answer.
  std::string events = answer("GET /api/events HTTP/1.1\r\n" + host + "Cookie: lorva_session_8080=sessao\r\n\r\n" +
                              "GET / HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_EQ(events,
            "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
            "Referrer-Policy: no-referrer\r\nX-Frame-Options: DENY\r\nContent-Type: text/event-stream\r\n"
            "Transfer-Encoding: chunked\r\n\r\n")
      << "the stream's head, and nothing after it";
}

}  // namespace
}  // namespace lorva::server
