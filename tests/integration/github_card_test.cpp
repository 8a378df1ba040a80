// The GitHub card's actions against the fake GitHub: the form saved with its checks (a refusal stores
// nothing), "Sincronizar agora" and "Baixar do GitHub" with their questions, the version choice when
// both devices changed, and a password change that re-encrypts the copy already in the cloud.
#include <gtest/gtest.h>

#include "engine/sync/envelope.h"
#include "tests/support/sync_devices.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeGithub;
using testing::SyncDevice;

json::value form(const char* password = "senha-forte-1", const char* confirm = "senha-forte-1") {
  return json::object{{"repo", " ana/lorva-dados "}, {"token", " tk "}, {"password", password}, {"confirm", confirm}};
}

std::string messageOf(const json::value& answer) { return json::getString(answer, "message"); }

class GithubCard : public ::testing::Test {
 protected:
  GithubCard() {
    github.addRepo("ana/lorva-dados");
    github.addToken("tk", {"ana/lorva-dados"});
  }
  std::string remoteText() { return github.file("ana/lorva-dados", "main", "backup.enc.json").value_or(""); }

  FakeGithub github;
  SyncDevice a{github, "2025-05-28T12:00"}, b{github, "2025-05-28T12:00:30"};
};

TEST_F(GithubCard, FormChecksThenSendAndDownload) {
  struct Refusal {
    json::value args;
    const char* message;
  };
  const Refusal refusals[] = {
      {form("senha-forte-1", "senha-forte-2"), "As senhas não conferem. Digite a mesma senha em \"Confirme a senha\"."},
      {form("curta", "curta"), "A senha de criptografia precisa de pelo menos 8 caracteres."},
      {json::object{{"repo", "sem-barra"}}, "Informe o repositório no formato usuario/repositorio."},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    EXPECT_EQ(errorOf([&] { a.call("saveGithubForm", r.args); }), r.message);
    EXPECT_FALSE(a.secret("github-token"));
    EXPECT_FALSE(json::getObject(a.doc(), "settings").contains("github"));
  }
  EXPECT_EQ(errorOf([&] { a.call("githubSendNow"); }), "Informe o repositório no formato usuario/repositorio.");

  EXPECT_EQ(messageOf(a.call("saveGithubForm", form())), "Configuração salva.");
  EXPECT_EQ(a.secret("github-token"), "tk");
  EXPECT_EQ(json::getText(json::getObject(json::getObject(a.doc(), "settings"), "github"), "repo"), "ana/lorva-dados");
  EXPECT_EQ(messageOf(a.call("githubTestConnection")), "Conectado a ana/lorva-dados (privado).");
  EXPECT_EQ(messageOf(a.call("githubDownloadNow")),
            "Ainda não há backup nesse repositório. Use \"Sincronizar agora\".");
  a.addBill("aluguel", 1650);
  EXPECT_EQ(messageOf(a.call("githubSendNow")), "Dados criptografados e enviados ao GitHub.");
  EXPECT_EQ(messageOf(a.call("githubSendNow")), "A nuvem já está igual a este aparelho.");

  // B has nothing of its own yet: a download asks first only when B has unsent changes.
  b.call("saveGithubForm", form());
  json::value asked = b.call("githubDownloadNow");
  ASSERT_TRUE(asked.as_object().contains("choice")) << json::stringify(asked);
  EXPECT_EQ(messageOf(b.call("keepVersion", json::object{{"which", "remote"}})),
            "Este aparelho agora está igual à cópia da nuvem.");
  EXPECT_TRUE(b.hasBill("aluguel"));
  EXPECT_EQ(messageOf(b.call("githubDownloadNow")), "Este aparelho já está igual à nuvem.");

  // Both change (each clock moves on, so each stamp is new): sending from B offers the version choice, and keeping B's
  // goes to the cloud.
  a.clock->advance(60000);
  a.addBill("luz", 210);
  a.call("githubSendNow");
  b.clock->advance(60000);
  b.addBill("agua", 85);
  json::value choice = b.call("githubSendNow");
  ASSERT_TRUE(choice.as_object().contains("choice"));
  EXPECT_EQ(json::getText(json::getObject(choice, "choice"), "title"), "Escolha qual versão manter");
  EXPECT_EQ(messageOf(b.call("keepVersion", json::object{{"which", "local"}})),
            "A cópia da nuvem agora está igual a este aparelho.");
  EXPECT_EQ(messageOf(a.call("githubDownloadNow")), "Dados baixados e aplicados.");
  EXPECT_TRUE(a.hasBill("agua"));
  EXPECT_FALSE(a.hasBill("luz"));

  // A local change not sent yet: downloading asks before throwing it away.
  a.clock->advance(60000);
  a.addBill("internet", 110);
  json::value warn = a.call("githubDownloadNow");
  EXPECT_EQ(json::getText(json::getObject(warn, "confirm"), "title"), "Há alterações não enviadas");
  EXPECT_TRUE(a.hasBill("internet")) << "asking changes nothing";
}

TEST_F(GithubCard, PasswordChangeReencryptsTheCloudCopyOnlyWhenConfirmed) {
  a.call("saveGithubForm", form());
  a.addBill("aluguel", 1650);
  a.call("githubSendNow");
  std::string before = remoteText();

  json::value change = form("senha-nova-22", "senha-nova-22");
  EXPECT_EQ(errorOf([&] { a.call("saveGithubForm", form("senha-nova-22", "")); }),
            "Para trocar a senha, digite a senha nova também em \"Confirme a senha nova\".");
  json::value asked = a.call("saveGithubForm", change);
  EXPECT_EQ(json::getText(json::getObject(asked, "confirm"), "title"), "Trocar a senha de criptografia?");
  EXPECT_EQ(remoteText(), before);
  EXPECT_EQ(a.secret("sync-password"), "senha-forte-1");

  change.as_object()["confirmed"] = true;
  EXPECT_TRUE(json::isTrue(a.call("saveGithubForm", change), "reencrypted"));
  EXPECT_EQ(a.secret("sync-password"), "senha-nova-22");
  json::value envelope = json::parse(remoteText());
  EXPECT_EQ(errorOf([&] { sync::decryptEnvelope(envelope, "senha-forte-1"); }), sync::kWrongPassword);
  EXPECT_NE(sync::decryptEnvelope(envelope, "senha-nova-22").find("aluguel"), std::string::npos);
  EXPECT_EQ(messageOf(a.call("githubSendNow")), "A nuvem já está igual a este aparelho.");
}

}  // namespace
}  // namespace lorva
