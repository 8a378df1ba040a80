// `lorva call` as a person or a script uses it: the real binary, a real data directory.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Result {
  int code;
  std::string out;
  std::string err;
};

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

Result lorva(const std::string& args, const lorva::testing::TempDir& scratch) {
  std::string errFile = scratch.file("stderr.txt");
  std::string cmd = "LORVA_SECRETS=file TZ=America/Sao_Paulo " + std::string(LORVA_BINARY) + " " + args + " 2>" + errFile;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  std::ifstream in(errFile);
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WEXITSTATUS(status), out, err};
}

class Cli : public ::testing::Test {
 protected:
  Result call(const std::string& op, const std::string& json = "", const std::string& extra = "") {
    std::string args = "call " + op + (json.empty() ? "" : " " + shellQuote(json)) + " --data-dir " + data.path() +
                       " --now 2026-12-14T10:00:00 " + extra;
    return lorva(args, scratch);
  }
  lorva::testing::TempDir data, scratch;
};

TEST_F(Cli, ChangesPersistBetweenCalls) {
  Result r = call("upsert", R"({"collection":"goals","record":{"id":"g1","name":"Viagem","target":5000}})");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"rev\":1}\n");
  r = call("getRecord", R"({"collection":"goals","id":"g1"})");
  EXPECT_EQ(r.out, "{\"id\":\"g1\",\"name\":\"Viagem\",\"target\":5000}\n");
  r = call("getDocument");
  EXPECT_NE(r.out.find("\"updatedAt\":\"2026-12-14T13:00:00.000Z\""), std::string::npos) << r.out;
}

TEST_F(Cli, FailuresAndUsage) {
  struct Case {
    std::string args;
    int code;
    std::string errContains;
  };
  const std::string dir = " --data-dir " + data.path();
  const Case cases[] = {
      {"call getRecord '{\"collection\":\"goals\",\"id\":\"nada\"}'" + dir, 1, "Registro não encontrado."},
      {"call upsert '{\"collection\":\"goals\"}'" + dir, 1, "O parâmetro \"record\" é obrigatório."},
      {"call upsert '{\"collection\":\"goals\",\"record\":{\"id\":3}}'" + dir, 1, "identificador"},
      {"call naoExiste" + dir, 1, "Operação desconhecida: naoExiste."},
      {"call getDocument '[1]'" + dir, 2, "objeto JSON"},
      {"call getDocument 'not json'" + dir, 2, "objeto JSON"},
      {"call getDocument --now ontem" + dir, 2, "--now"},
      {"call getDocument --bogus" + dir, 2, "opção desconhecida"},
      {"call getDocument --doc x --data-dir y", 2, "não os dois"},
      {"frobnicate", 2, "Uso:"},
  };
  for (const auto& c : cases) {
    Result r = lorva(c.args, scratch);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST_F(Cli, DocumentFileIsReadOnly) {
  std::string doc = scratch.file("doc.json");
  std::ofstream(doc) << R"({"purchases":[{"id":"p","paid":["1",2,null]}]})";
  Result r = lorva("call getRecord '{\"collection\":\"purchases\",\"id\":\"p\"}' --doc " + doc, scratch);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"id\":\"p\",\"paid\":[2]}\n");
  r = lorva("call remove '{\"collection\":\"purchases\",\"id\":\"p\"}' --doc " + doc, scratch);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("somente para leitura"), std::string::npos);
  std::ifstream in(doc);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            R"({"purchases":[{"id":"p","paid":["1",2,null]}]})");
}

TEST_F(Cli, SecretsAreStoredButNeverShown) {
  Result r = call("setSecret", R"({"name":"github-token","value":"ghp_segredo"})");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(call("hasSecret", R"({"name":"github-token"})").out, "true\n");
  EXPECT_EQ(call("hasSecret", R"({"name":"sync-password"})").out, "false\n");
  EXPECT_EQ(call("setSecret", R"({"name":"qualquer","value":"x"})").code, 1);
  // Not in the document, not in the database.
  EXPECT_EQ(call("getDocument").out.find("ghp_segredo"), std::string::npos);
  std::ifstream db(data.file("lorva.db"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("ghp_segredo"), std::string::npos);
  call("setSecret", R"({"name":"github-token","value":""})");
  EXPECT_EQ(call("hasSecret", R"({"name":"github-token"})").out, "false\n");
}

TEST_F(Cli, ListNamesEveryOperationWithItsArguments) {
  Result r = lorva("call --list", scratch);
  ASSERT_EQ(r.code, 0);
  for (const char* line : {"upsert collection record silent\n", "setSettings patch silent\n", "resetAll\n",
                           "getRecord collection id\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
