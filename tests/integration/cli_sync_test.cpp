// `lorva call syncNow` from the command line against the fake GitHub, configured through --config.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/fake_github.h"
#include "tests/support/temp_dir.h"

namespace lorva {
namespace {

// status is pclose's result, a wait status rather than the bare exit code; it is 0 only on a clean
// exit 0.
struct CliRun {
  int status;
  std::string out;
};

// The environment selects the file kind of secret store. The 2>&1 merges standard error into out,
// so error messages are searched in out too.
CliRun lorvaCall(const testing::TempDir& dir, const std::string& op, const std::string& args) {
  std::string command = "LORVA_SECRETS=file " LORVA_BINARY " call " + op + " '" + args + "' --data-dir " +
                        dir.file("data") + " --config " + dir.file("config.json") + " --now 2025-05-28T12:00 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  return {pclose(pipe), out};
}

TEST(CliSync, SyncNowAgainstTheFake) {
  testing::FakeGithub github;
  github.addRepo("ana/lorva-dados");
  github.addToken("tk", {"ana/lorva-dados"});
  testing::TempDir dir;
  std::ofstream(dir.file("config.json")) << json::stringify(
      json::object{{"endpoints", json::object{{"github", github.base()}}}, {"allowLoopbackHttp", true}});

  // Before the token, password and repository are set, syncNow reports that the copy is not
  // configured.
  EXPECT_NE(lorvaCall(dir, "syncNow", "{}").out.find("A cópia não está configurada neste aparelho."),
            std::string::npos);
  // Each configuring call must exit 0 before the sync is tried.
  for (const auto& [op, args] : std::vector<std::pair<std::string, std::string>>{
           {"setSecret", R"({"name":"github-token","value":"tk"})"},
           {"setSecret", R"({"name":"sync-password","value":"senha-forte-1"})"},
           {"setSettings", R"({"patch":{"github":{"repo":"ana/lorva-dados"}}})"},
       })
    ASSERT_EQ(lorvaCall(dir, op, args).status, 0) << op;
  CliRun run = lorvaCall(dir, "syncNow", "{}");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "\"pushed\"\n");
  // With nothing changed since the push, the second sync has nothing to send.
  EXPECT_EQ(lorvaCall(dir, "syncNow", "{}").out, "\"up-to-date\"\n");
  auto file = github.file("ana/lorva-dados", "main", "backup.enc.json");
  ASSERT_TRUE(file);
  // The stored backup is indented with one space, so exactly one space follows the colon in the
  // searched text.
  EXPECT_NE(file->find("\"format\": \"lorva-encrypted\""), std::string::npos) << "one space of indentation";
}

}  // namespace
}  // namespace lorva
