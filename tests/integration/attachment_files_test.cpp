// Attachment bytes outside the document: served over real loopback HTTP only with an allow-listed type
// and headers that keep a hostile file inert, fetched from the synchronised copy by a device that has
// only the record, and removed there once the record is gone for good.
#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/platform/database.h"
#include "engine/sync/base64.h"
#include "server/attachment_file.h"
#include "server/loopback_server.h"
#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeGithub;
using testing::SyncDevice;

json::object file(const std::string& name, const std::string& type, const std::string& bytes) {
  // One entry of addAttachments' files array, with the bytes base64-encoded under "data".
  return json::object{{"name", name}, {"type", type}, {"data", sync::base64Encode(bytes)}};
}

// The id of the attachment added last.
std::string addOne(SyncDevice& d, const std::string& owner, json::object f) {
  d.call("addAttachments", json::object{{"owner", owner}, {"kind", "outro"}, {"files", json::array{std::move(f)}}});
  json::value doc = d.doc();
  // back() assumes each new attachment is appended at the end of the attachments array.
  return std::string(json::getText(json::getArray(doc, "attachments").back(), "id"));
}

class AttachmentFiles : public ::testing::Test {
 protected:
  // One repository, and a token granted access to it. The two devices' clocks start 30 seconds
  // apart.
  AttachmentFiles() {
    github.addRepo("ana/lorva-dados");
    github.addToken("tk", {"ana/lorva-dados"});
  }
  FakeGithub github;
  SyncDevice a{github, "2025-05-28T12:00"}, b{github, "2025-05-28T12:00:30"};
};

TEST_F(AttachmentFiles, ServedOnlyWithAnAllowedTypeAndInertHeaders) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
  std::string image = addOne(a, "transaction:t1", file("desenho.svg", "image/svg+xml", svg));
  std::string page = addOne(a, "transaction:t1", file("pagina.html", "text/html", "<script>alert(1)</script>"));
  // A name with double quotes and non-ASCII letters, to exercise the Content-Disposition fallback.
  std::string xml = addOne(a, "transaction:t1", file("nota \"fiscal\" ção.xml", "text/xml", "<nfe/>"));

  // Port 0 lets the system choose a free port; port() reports the one chosen.
  server::LoopbackServer server(*a.engine, 0);
  std::string address = server.address();
  // The token is whatever follows "?token=" (seven characters) in the address, sent back as a
  // bearer header.
  httplib::Headers bearer{{"Authorization", "Bearer " + address.substr(address.find("?token=") + 7)}};
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(std::chrono::seconds(10));
  auto get = [&](const std::string& id, bool signedIn = true) {
    auto res = client.Get("/api/files/" + id, signedIn ? bearer : httplib::Headers{});
    EXPECT_TRUE(res) << id;
    return res;
  };

  auto shown = get(image);
  EXPECT_EQ(shown->status, 200);
  EXPECT_EQ(shown->body, svg);
  EXPECT_EQ(shown->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_EQ(shown->get_header_value("X-Content-Type-Options"), "nosniff");
  // rfind at position 0 returning 0 means the policy begins with "sandbox".
  EXPECT_EQ(shown->get_header_value("Content-Security-Policy").rfind("sandbox", 0), 0u);
  EXPECT_EQ(shown->get_header_value("Content-Disposition"),
            "inline; filename=\"desenho.svg\"; filename*=UTF-8''desenho.svg");

  auto text = get(xml);
  EXPECT_EQ(text->status, 200);
  // XML is served as UTF-8 plain text rather than under its own type.
  EXPECT_EQ(text->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  // The whole name, percent-encoded, and a plain fallback (the client here decodes the header).
  EXPECT_EQ(server::contentDisposition(json::getText(json::getArray(a.doc(), "attachments").back(), "name")),
            "inline; filename=\"nota _fiscal_ ____o.xml\"; filename*=UTF-8''nota%20%22fiscal%22%20%C3%A7%C3%A3o.xml");

  const struct {
    std::string id;
    bool signedIn;
    int status;
  } refused[] = {{page, true, 415}, {"nao-existe", true, 400}, {"..%2Fsegredo", true, 404}, {image, false, 401}};
  for (const auto& r : refused) {
    auto res = get(r.id, r.signedIn);
    EXPECT_EQ(res->status, r.status) << r.id;
    EXPECT_EQ(res->body.find("<script>"), std::string::npos) << r.id;
  }
}

TEST_F(AttachmentFiles, ASecondDeviceFetchesTheBytesAndARemovalReachesTheCopy) {
  a.configure();
  b.configure();
  // The PDF bytes contain a NUL, so the length of 17 is given explicitly.
  const std::string pdf = std::string("%PDF-1.7\0conteudo", 17);
  std::string id = addOne(a, "bill:luz", file("conta.pdf", "application/pdf", pdf));
  ASSERT_EQ(a.sync(), "pushed");
  ASSERT_EQ(b.sync(), "conflict");
  // b's first sync reports a conflict, and keeping the remote version adopts a's document.
  b.call("keepVersion", json::object{{"which", "remote"}});
  ASSERT_FALSE(b.engine->onStore([&] { return b.engine->database()->readBlob(id); })) << "only the record came";

  json::value data = b.call("attachmentData", json::object{{"id", id}});
  EXPECT_EQ(*sync::base64Decode(json::getText(data, "data")), pdf);
  // Fetching the data downloads the bytes and stores them as a blob on b.
  EXPECT_EQ(b.engine->onStore([&] { return b.engine->database()->readBlob(id); }), pdf) << "kept here now";

  // Removed on A: while the record is still there nothing goes; once it is gone, both copies go.
  EXPECT_FALSE(json::getBool(a.call("forgetAttachment", json::object{{"id", id}}), "removed"));
  a.call("removeWithUndo", json::object{{"collection", "attachments"}, {"id", id}});
  json::value forgot = a.call("forgetAttachment", json::object{{"id", id}});
  EXPECT_TRUE(json::getBool(forgot, "removed"));
  EXPECT_TRUE(json::getBool(forgot, "remote"));
  EXPECT_FALSE(github.file("ana/lorva-dados", "main", "anexos/" + id + ".bin"));
  auto log = github.log();
  auto removal = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.method == "DELETE"; });
  ASSERT_NE(removal, log.end());
  EXPECT_EQ(removal->message, "chore: remove attachment");
}

TEST_F(AttachmentFiles, BytesThatCannotBeFetchedSaySo) {
  a.configure();
  b.configure();
  std::string id = addOne(a, "bill:luz", file("conta.pdf", "application/pdf", "%PDF-1.7"));
  ASSERT_EQ(a.sync(), "pushed");
  ASSERT_EQ(b.sync(), "conflict");
  b.call("keepVersion", json::object{{"which", "remote"}});
  std::string local = addOne(b, "bill:luz", file("so-aqui.pdf", "application/pdf", "%PDF-1.7"));
  // The attachment exists only on b, and its local bytes are removed, so there is no copy anywhere
  // to fetch.
  b.engine->onStore([&] { b.engine->database()->removeBlob(local); });

  EXPECT_EQ(errorOf([&] {
              b.call("attachmentData", json::object{{"id", local}});
            }),
            "Este anexo ainda não foi baixado. Conecte-se à internet e sincronize em Backup e sincronização.");
  const struct {
    int status;
    const char* error;
  } failures[] = {
      {404, "Anexo não encontrado no GitHub."},
      {502, "Este anexo ainda não foi baixado. Conecte-se à internet e sincronize em Backup e sincronização."}};
  for (const auto& f : failures) {
    // failNext makes the next GET under anexos/ fail with the given status. A 404 is reported as
    // missing on GitHub, and a 502 as not yet downloaded.
    github.failNext("GET", "anexos/", f.status, "falhou");
    EXPECT_EQ(errorOf([&] { b.call("attachmentData", json::object{{"id", id}}); }), f.error) << f.status;
  }
  // An empty repo name turns GitHub sync off, so fetching asks for it to be configured.
  b.call("setSettings",
         json::object{{"patch", json::object{{"github", json::object{{"repo", ""}}}}}, {"silent", true}});
  EXPECT_EQ(errorOf([&] {
              b.call("attachmentData", json::object{{"id", id}});
            }),
            "Configure a sincronização com o GitHub para baixar este anexo.");
}

}  // namespace
}  // namespace lorva
