// The GitHub backend against the fake contents interface: empty repositories, missing branches, large
// files, stale versions, token errors, attachments and deletion.
#include <gtest/gtest.h>

#include "engine/platform/http.h"
#include "engine/sync/github.h"
#include "tests/support/fake_github.h"
#include "tests/support/test_engine.h"

namespace lorva::sync {
namespace {

using lorva::testing::errorOf;
using lorva::testing::FakeGithub;

// Fixture that points one real HttpClient at the fake GitHub. Every store() call builds a fresh
// GithubStore over that same client and fake, so requests from several stores in one test all land
// in a single fake log.
class GithubStoreTest : public ::testing::Test {
 protected:
  // The client is built from JSON config text. Its "github" endpoint is set to the fake's base
  // address, and allowLoopbackHttp is true.
  GithubStoreTest()
      : http_(parseConfig(json::stringify(
            json::object{{"endpoints", json::object{{"github", fake_.base()}}}, {"allowLoopbackHttp", true}}))) {
    // The token "tk" is granted only ana/lorva-dados. Tests that need another repository add that
    // repository and a token of their own.
    fake_.addRepo("ana/lorva-dados");
    fake_.addToken("tk", {"ana/lorva-dados"});
  }
  // Defaults are token tk, branch main, and backup.enc.json at the repository root. Target takes
  // its fields in the order platform, repository, path, branch, token.
  GithubStore store(const std::string& token = "tk", const std::string& branch = "main",
                    const std::string& path = "backup.enc.json") {
    return GithubStore(http_, fake_.base(), Target{"github", "ana/lorva-dados", path, branch, token});
  }

  // fake_ is declared before http_ because http_'s initialiser reads fake_.base(). Members
  // initialise in declaration order, so swapping these two lines would read a fake that is not yet
  // constructed.
  FakeGithub fake_;
  HttpClient http_;
};

// A repository with no commits reads as an empty optional, not as an error. The first write, with
// no sha (nullopt), succeeds, and the sha it returns must equal the one a later read reports.
TEST_F(GithubStoreTest, EmptyRepositoryThenFirstWriteCreatesTheBranch) {
  GithubStore s = store();
  EXPECT_FALSE(s.readDocument().has_value());
  // The "ç" checks that UTF-8 content survives the write and read unchanged.
  std::string sha = s.writeDocument("{\"a\":\"ç\"}", "chore: sync 2025-05-28T15:00:00.000Z", std::nullopt);
  auto read = s.readDocument();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->content, "{\"a\":\"ç\"}");
  EXPECT_EQ(read->sha, sha);
  // In this test every request, read or write, carries the token and the GitHub JSON media type.
  for (const auto& e : fake_.log()) {
    EXPECT_EQ(e.token, "tk") << e.path;
    EXPECT_EQ(e.accept, "application/vnd.github+json") << e.path;
  }
  auto log = fake_.log();
  // The commit message passed to writeDocument must reach the fake on the PUT request.
  auto put = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.method == "PUT"; });
  ASSERT_NE(put, log.end());
  EXPECT_EQ(put->message, "chore: sync 2025-05-28T15:00:00.000Z");
}

// Tells a missing branch from a missing file. Main holds only another file, so reading from "dev"
// fails with a message naming the branch, while reading main gives an empty optional.
TEST_F(GithubStoreTest, BranchCheckAfterAMissingFile) {
  fake_.putFile("ana/lorva-dados", "main", "outro.txt", "x");
  EXPECT_EQ(errorOf([&] { store("tk", "dev").readDocument(); }),
            "Leitura no GitHub: a branch \"dev\" não existe nesse repositório.");
  EXPECT_FALSE(store().readDocument().has_value()) << "the branch exists: only the file is missing";

  // ana/vazio is added with "trunk" as its third argument. A store asking for main there gets the
  // missing-branch error, not an empty read.
  fake_.addRepo("ana/vazio", true, "trunk");
  fake_.addToken("tk2", {"ana/vazio"});
  GithubStore wrongDefault(http_, fake_.base(), Target{"github", "ana/vazio", "backup.enc.json", "main", "tk2"});
  EXPECT_EQ(errorOf([&] { wrongDefault.readDocument(); }),
            "Leitura no GitHub: a branch \"main\" não existe nesse repositório.");
}

// The file is 1,500,000 bytes plus a trailing "fim". Comparing the whole text proves nothing was
// cut off.
TEST_F(GithubStoreTest, LargeFilesAreReadRawFromTheApiNeverFromTheDownloadAddress) {
  std::string big(1500000, 'x');
  big += "fim";
  fake_.putFile("ana/lorva-dados", "main", "dados/backup.enc.json", big);
  auto read = store("tk", "main", "dados/backup.enc.json").readDocument();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->content, big);
  auto log = fake_.log();
  // Exactly two requests are made, and the second asks the same contents path with the raw media
  // type, so the large content comes from the API and no request goes elsewhere.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].accept, "application/vnd.github.raw");
  EXPECT_EQ(log[1].path, "/repos/ana/lorva-dados/contents/dados/backup.enc.json");
}

// The first write, with an empty sha, creates the file, and the second, with the first's sha,
// replaces it. Reusing the stale sha, or passing an empty one once the file exists, raises the
// same conflict and leaves "2" in place.
TEST_F(GithubStoreTest, StaleOrMissingShaIsAConflict) {
  GithubStore s = store();
  std::string first = s.writeDocument("1", "m", "");
  s.writeDocument("2", "m", first);
  const char* conflict =
      "Envio ao GitHub: a nuvem mudou enquanto este aparelho enviava. Sincronize de novo para não perder as "
      "alterações do outro aparelho.";
  EXPECT_EQ(errorOf([&] { s.writeDocument("3", "m", first); }), conflict);
  EXPECT_EQ(errorOf([&] { s.writeDocument("3", "m", ""); }), conflict);
  EXPECT_EQ(fake_.file("ana/lorva-dados", "main", "backup.enc.json"), "2");
}

// Each token failure maps to its own read message. so-leitura-metadados is added with false as its
// third argument, and its expected text is about missing permission on the files.
TEST_F(GithubStoreTest, ErrorTextsPerToken) {
  fake_.addToken("sem-acesso", {});
  fake_.addToken("so-leitura-metadados", {"ana/lorva-dados"}, false);
  struct Case {
    const char* token;
    const char* expected;
  } cases[] = {
      {"desconhecido", "Leitura no GitHub: token inválido ou expirado."},
      {"sem-acesso", "Leitura no GitHub: repositório, branch ou arquivo não encontrado (ou o token não tem acesso)."},
      {"so-leitura-metadados",
       "Leitura no GitHub: o token não tem permissão nos arquivos. No GitHub, edite o token e dê \"Contents: Read "
       "and write\" para este repositório."},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf([&] { store(c.token).readDocument(); }), c.expected) << c.token;
  // The next GET whose path contains /contents/ fails with 500. The server's own text follows the
  // read prefix, and a failed PUT uses the "Envio ao GitHub:" prefix instead.
  fake_.failNext("GET", "/contents/", 500, "Server Error");
  EXPECT_EQ(errorOf([&] { store().readDocument(); }), "Leitura no GitHub: Server Error");
  fake_.failNext("PUT", "/contents/", 403, "Repository access blocked");
  EXPECT_EQ(errorOf([&] { store().writeDocument("x", "m", ""); }), "Envio ao GitHub: Repository access blocked");
}

TEST_F(GithubStoreTest, AttachmentsAndDeletion) {
  GithubStore s = store("tk", "main", "pasta/backup.enc.json");
  s.writeDocument("doc", "m", "");
  // The explicit length 7 keeps the embedded NUL. Building the string from the literal alone would
  // stop at that byte.
  std::string bytes("LVA1\0\x01\xff", 7);
  s.writeAttachmentFile("pasta/anexos/a1.bin", bytes, "chore: add attachment");
  s.writeAttachmentFile("pasta/anexos/a1.bin", bytes + "2", "chore: add attachment");  // replaces, sha read first
  EXPECT_EQ(s.readAttachmentFile("pasta/anexos/a1.bin"), bytes + "2");
  EXPECT_FALSE(s.readAttachmentFile("pasta/anexos/nada.bin").has_value());

  // The read that deleteFile makes first fails. It reports with the "Remoção de anexo:" prefix and
  // the file stays.
  fake_.failNext("GET", "/contents/pasta/anexos/a1.bin", 500, "Server Error");
  EXPECT_EQ(errorOf([&] { s.deleteFile("pasta/anexos/a1.bin", "chore: remove old copy"); }),
            "Remoção de anexo: Server Error");
  EXPECT_TRUE(fake_.file("ana/lorva-dados", "main", "pasta/anexos/a1.bin")) << "a failed read deletes nothing";
  // deleteFile returns true when it removed the file and false when there was nothing to remove.
  EXPECT_TRUE(s.deleteFile("pasta/anexos/a1.bin", "chore: remove old copy"));
  EXPECT_FALSE(s.deleteFile("pasta/anexos/a1.bin", "chore: remove old copy"));
  EXPECT_FALSE(fake_.file("ana/lorva-dados", "main", "pasta/anexos/a1.bin"));
  // After the false delete the last request is a GET, so a missing file is only looked up, never
  // sent a DELETE.
  EXPECT_EQ(fake_.log().back().method, "GET") << "nothing to delete: no DELETE sent";
}

// checkRepository reports visibility and full name. After that, malformed repository names and
// paths must fail in the constructor, which the unchanged log size confirms.
TEST_F(GithubStoreTest, RepositoryCheckAndRefusedNames) {
  fake_.addRepo("ana/publico", false);
  fake_.addToken("tp", {"ana/publico"});
  fake_.addBranch("ana/publico", "main");
  GithubStore pub(http_, fake_.base(), Target{"github", "ana/publico", "backup.enc.json", "main", "tp"});
  RepositoryInfo info = pub.checkRepository();
  EXPECT_FALSE(info.isPrivate);
  EXPECT_EQ(info.fullName, "ana/publico");
  size_t sent = fake_.log().size();

  // Refused names: no slash, a parent segment, an extra segment, a space, a dot-dot name and a
  // query character.
  for (const char* repo : {"ana", "ana/../x", "ana/x/y", "a na/x", "ana/..", "ana/x?y"})
    EXPECT_EQ(errorOf([&] {
                GithubStore(http_, fake_.base(), Target{"github", repo, "b.json", "main", "tk"});
              }),
              "Informe o repositório no formato usuario/repositorio.")
        << repo;
  // Refused paths: a parent segment, an empty segment, a dot segment and an empty path. rfind(…,
  // 0) == 0 checks only that the message begins with the given text.
  for (const char* path : {"../b.json", "a//b.json", "a/./b.json", ""})
    EXPECT_EQ(errorOf([&] { store("tk", "main", path); }).rfind("Caminho do arquivo inválido", 0), 0u) << path;
  EXPECT_EQ(fake_.log().size(), sent) << "refused names send nothing";
}

}  // namespace
}  // namespace lorva::sync
