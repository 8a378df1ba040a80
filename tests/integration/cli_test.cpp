// `lorva call` as a person or a script uses it: the real binary, a real data directory.
#include "tests/support/lorva_command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Result = lorva::testing::CommandResult;

// Wraps the text in single quotes for the shell. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

Result lorva(const std::string& args, const lorva::testing::TempDir& scratch) {
  return lorva::testing::runLorva(args, scratch);
}

class Cli : public ::testing::Test {
 protected:
  // An empty json leaves the argument out entirely rather than passing an empty string. extra is
  // appended after --now.
  Result call(const std::string& op, const std::string& json = "", const std::string& extra = "") {
    std::string args = "call " + op + (json.empty() ? "" : " " + shellQuote(json)) + " --data-dir " + data.path() +
                       " --now 2026-12-14T10:00:00 " + extra;
    return lorva(args, scratch);
  }
  // data is the data directory under test; scratch holds the files the tests write and is passed
  // to every run.
  lorva::testing::TempDir data, scratch;
};

TEST_F(Cli, ChangesPersistBetweenCalls) {
  Result r = call("upsert", R"({"collection":"goals","record":{"id":"g1","name":"Viagem","target":5000}})");
  ASSERT_EQ(r.code, 0) << r.err;
  // The first write into a new data directory answers revision 1.
  EXPECT_EQ(r.out, "{\"rev\":1}\n");
  r = call("getRecord", R"({"collection":"goals","id":"g1"})");
  EXPECT_EQ(r.out, "{\"id\":\"g1\",\"name\":\"Viagem\",\"target\":5000}\n");
  r = call("getDocument");
  // The stamp in the document is three hours after the --now value, so the time given is taken as
  // local time and stored in UTC.
  EXPECT_NE(r.out.find("\"updatedAt\":\"2026-12-14T13:00:00.000Z\""), std::string::npos) << r.out;
}

// Exit 1 is an operation that failed and exit 2 is a usage or argument error; in both cases
// nothing is printed to standard output.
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
  // Only part of each message is matched, so the rest of its wording may change without breaking
  // the test.
  for (const auto& c : cases) {
    Result r = lorva(c.args, scratch);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST_F(Cli, DocumentFileIsReadOnly) {
  std::string doc = scratch.file("doc.json");
  // paid mixes a text, a number and null on purpose.
  std::ofstream(doc) << R"({"purchases":[{"id":"p","paid":["1",2,null]}]})";
  Result r = lorva("call getRecord '{\"collection\":\"purchases\",\"id\":\"p\"}' --doc " + doc, scratch);
  ASSERT_EQ(r.code, 0) << r.err;
  // Reading through --doc drops the text and null entries from paid and keeps only the number.
  EXPECT_EQ(r.out, "{\"id\":\"p\",\"paid\":[2]}\n");
  // A change through --doc is refused with exit 1, and the file's bytes below must be exactly what
  // was written.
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
  // Only known secret names are accepted; any other name exits 1.
  EXPECT_EQ(call("setSecret", R"({"name":"qualquer","value":"x"})").code, 1);
  // Not in the document, not in the database.
  EXPECT_EQ(call("getDocument").out.find("ghp_segredo"), std::string::npos);
  // The raw database file is searched byte by byte, so the token is not stored there in any
  // readable form.
  std::ifstream db(data.file("lorva.db"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("ghp_segredo"), std::string::npos);
  // Setting an empty value clears the secret, and hasSecret turns false again.
  call("setSecret", R"({"name":"github-token","value":""})");
  EXPECT_EQ(call("hasSecret", R"({"name":"github-token"})").out, "false\n");
}

// A document of a few megabytes cannot be one command-line argument (the kernel caps one at 128 KB): it
// goes through a file or standard input, as curl's and jq's users pass theirs.
TEST_F(Cli, TheArgumentComesFromAFileOrStandardInput) {
  // Builds 40000 goals, all with the given target. The size check that follows guarantees more
  // than 2 MiB, well over the per-argument cap.
  auto household = [](int target) {
    std::string text = R"({"document":{"goals":[)";
    for (int i = 0; i < 40000; ++i) {
      if (i) text += ',';
      text += R"({"id":"g)" + std::to_string(i) + R"(","name":"Meta número )" + std::to_string(i) + R"(","target":)" +
              std::to_string(target) + "}";
    }
    return text + "]}}";
  };
  std::string big = household(1000);
  ASSERT_GT(big.size(), 2u * 1024 * 1024);
  std::ofstream(scratch.file("big.json")) << big;
  std::ofstream(scratch.file("big2.json")) << household(2000);
  std::ofstream(scratch.file("goal.json")) << R"({"collection":"goals","id":"g39999"})";
  struct Case {
    std::string args;
    std::string out;
  };
  const std::string dir = " --data-dir " + data.path();
  // @path reads the argument from that file and - reads it from standard input. Both replaceData
  // calls must answer revision 1.
  const Case cases[] = {
      {"call replaceData @" + scratch.file("big.json") + dir, "{\"rev\":1}\n"},
      {"call getRecord @" + scratch.file("goal.json") + dir,
       R"({"id":"g39999","name":"Meta número 39999","target":1000})"
       "\n"},
      {"call replaceData -" + dir + " < " + scratch.file("big2.json"), "{\"rev\":1}\n"},
      {"call getRecord -" + dir + " < " + scratch.file("goal.json"),
       R"({"id":"g39999","name":"Meta número 39999","target":2000})"
       "\n"},
      {"call formatMoney - < /dev/null" + dir, ""},
  };
  for (const Case& c : cases) {
    Result r = lorva(c.args, scratch);
    // An empty expected output marks the one case that must fail: an empty standard input, exit 2.
    if (c.out.empty()) {
      EXPECT_EQ(r.code, 2) << c.args;
      EXPECT_NE(r.err.find("a entrada padrão não contém um objeto JSON"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
      EXPECT_EQ(r.out, c.out) << c.args;
    }
  }
}

// Text that is not UTF-8 is refused wherever it comes in, with nothing stored.
TEST_F(Cli, TextThatIsNotUtf8IsRefusedAtTheDoor) {
  // A single byte above 0x7F followed by ASCII, which is not valid UTF-8. The next file uses 0xFF
  // 0xFE, which never appears in UTF-8.
  std::ofstream(scratch.file("latin1.json"))
      << "{\"collection\":\"goals\",\"record\":{\"id\":\"g1\",\"name\":\"Ver\xe3o\"}}";
  std::ofstream(scratch.file("doc.json")) << "{\"goals\":[{\"id\":\"g1\",\"name\":\"\xff\xfe\"}]}";
  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  const std::string dir = " --data-dir " + data.path();
  // Arguments are counted from the first word after the program name. For upsert that gives
  // call=1, upsert=2, JSON=3; for the last case, --data-dir=3 and its path=4.
  const Case cases[] = {
      {"call upsert " + shellQuote("{\"collection\":\"goals\",\"record\":{\"id\":\"g1\",\"name\":\"\xff\"}}") + dir, 2,
       "lorva: o argumento 3 não é um texto UTF-8 válido"},
      {"call upsert @" + scratch.file("latin1.json") + dir, 2,
       "lorva: o arquivo " + scratch.file("latin1.json") + " não é um texto UTF-8 válido"},
      {"call upsert -" + dir + " < " + scratch.file("latin1.json"), 2,
       "lorva: a entrada padrão não é um texto UTF-8 válido"},
      {"call getDocument --doc " + scratch.file("doc.json"), 1,
       "O arquivo " + scratch.file("doc.json") + " não é um texto UTF-8 válido."},
      {"call getDocument --data-dir " + shellQuote(data.path() + "/\xe9"), 2,
       "lorva: o argumento 4 não é um texto UTF-8 válido"},
  };
  for (const Case& c : cases) {
    Result r = lorva(c.args, scratch);
    EXPECT_EQ(r.code, c.code) << c.args;
    // Only the first line of standard error is compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
  // None of the refused upserts left a record behind.
  EXPECT_EQ(call("getRecord", R"({"collection":"goals","id":"g1"})").code, 1) << "nothing was stored";
}

// The person's --doc file being wrong is said as such, exit 1: never read as an empty document.
TEST_F(Cli, ADocumentFileThatIsNotADocumentIsNamedAsSuch) {
  struct Case {
    std::string content;
    std::string problem;  // what follows "O arquivo FILE "
  };
  // Not an object is told apart by JSON type. The wrapped form needs a version: 0 is accepted, 3
  // is unknown, and a missing version is unknown. A state.data that is a list is named as a list,
  // while a state with no data, or a state that is not an object, are both reported as absent.
  const Case cases[] = {
      {"[1,2]", "não contém dados do Lorva: esperava um objeto JSON e encontrou uma lista."},
      {"null", "não contém dados do Lorva: esperava um objeto JSON e encontrou null."},
      {"42", "não contém dados do Lorva: esperava um objeto JSON e encontrou um número."},
      {R"("texto")", "não contém dados do Lorva: esperava um objeto JSON e encontrou um texto."},
      {"true", "não contém dados do Lorva: esperava um objeto JSON e encontrou um valor lógico."},
      {"{\"goals\":", "não é um JSON válido."},
      {R"({"state":{"data":{}},"version":3})", "está em um formato desconhecido (versão 3)."},
      {R"({"state":{"data":{}}})", "está em um formato desconhecido."},
      {R"({"state":{"data":[]},"version":0})",
       "não contém dados do Lorva: \"state.data\" é uma lista, não um documento."},
      {R"({"state":{},"version":0})", "não contém dados do Lorva: \"state.data\" é ausente, não um documento."},
      {R"({"state":7,"version":0})", "não contém dados do Lorva: \"state.data\" é ausente, não um documento."},
  };
  std::string doc = scratch.file("doc.json");
  for (const Case& c : cases) {
    std::ofstream(doc, std::ios::trunc) << c.content;
    Result r = lorva("call getDocument --doc " + doc, scratch);
    EXPECT_EQ(r.code, 1) << c.content;
    EXPECT_EQ(r.err, "O arquivo " + doc + " " + c.problem + "\n") << c.content;
    EXPECT_TRUE(r.out.empty()) << c.content;
  }
  // A file that does not exist gets its own message, also exit 1.
  Result missing = lorva("call getDocument --doc " + scratch.file("nada.json"), scratch);
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "Não foi possível ler o arquivo " + scratch.file("nada.json") + ".\n");

  // The wrapped form at version 0 is read as the document inside state.data.
  std::ofstream(doc, std::ios::trunc) << R"({"state":{"data":{"goals":[{"id":"g1","name":"Viagem"}]}},"version":0})";
  Result good = lorva("call getRecord '{\"collection\":\"goals\",\"id\":\"g1\"}' --doc " + doc, scratch);
  EXPECT_EQ(good.code, 0) << good.err;
  EXPECT_EQ(good.out, R"({"id":"g1","name":"Viagem"})"
                      "\n");
}

TEST_F(Cli, ADataFolderOthersCanChangeIsRefusedAndLeftUntouched) {
  // 0777 lets every user write the folder; the message shows these bits in octal.
  ASSERT_EQ(chmod(data.path().c_str(), 0777), 0);
  // Both a single call and serve refuse the folder before touching it.
  for (const char* command : {"call todayIso", "serve"}) {
    Result r = lorva(std::string(command) + " --data-dir " + data.path(), scratch);
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_EQ(r.err, "A pasta de dados " + data.path() +
                         " pode ser alterada por outros usuários (permissões 0777); por segurança o Lorva não a usa. "
                         "Restrinja-a com: chmod 700 " +
                         data.path() + "\n")
        << command;
  }
  // Nothing, not even the database file, was created in the refused folder.
  EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "nothing was created inside";
}

TEST_F(Cli, ListNamesEveryOperationWithItsArguments) {
  Result r = lorva("call --list", scratch);
  ASSERT_EQ(r.code, 0);
  // Each line is an operation name followed by its argument names, separated by spaces; an
  // operation without arguments is its name alone.
  for (const char* line :
       {"upsert collection record silent\n", "setSettings patch silent\n", "resetAll\n", "getRecord collection id\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
