// `lorva call` when its data folder cannot take a write or cannot be read: a write is acknowledged only
// once stored, and nothing reads a document that is not the person's.
#include "engine/platform/database.h"
#include "tests/support/lorva_command.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Result = lorva::testing::CommandResult;

class CliStorage : public ::testing::Test {
 protected:
  Result call(const std::string& op, const std::string& json = "{}") {
    return lorva::testing::runLorva(
        "call " + op + " '" + json + "' --data-dir " + data.path() + " --now 2026-12-14T10:00:00", scratch);
  }
  lorva::testing::TempDir data, scratch;
};

// Another process holds the write lock longer than the wait: the write fails loudly and is not there.
TEST_F(CliStorage, AWriteThatCannotBeStoredIsNotAcknowledged) {
  ASSERT_EQ(call("upsert", R"({"collection":"goals","record":{"id":"g1"}})").code, 0);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((data.path() + "/lorva.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Result r = call("upsert", R"({"collection":"goals","record":{"id":"g2"}})");
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Não foi possível gravar os dados neste aparelho"), std::string::npos) << r.err;
  Result after = call("getRecord", R"({"collection":"goals","id":"g2"})");
  EXPECT_EQ(after.code, 1);
  EXPECT_NE(after.err.find("Registro não encontrado"), std::string::npos) << after.err;
}

// A copy made from a data folder that cannot be read is an error, never the empty default document.
TEST_F(CliStorage, AnUnreadableFolderGivesNoDocument) {
  lorva::Database::open(data.path())->writeKv("lorva:data", "{corrompido");
  Result r = call("getDocument");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Não foi possível abrir seus dados"), std::string::npos) << r.err;
  EXPECT_EQ(call("storeState").code, 0);
}

}  // namespace
