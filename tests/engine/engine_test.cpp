// The engine as the fronts drive it: operations on the store thread, events, several processes on one file.
#include "engine/runtime/engine.h"
#include "engine/api/registry.h"

#include "engine/core/errors.h"
#include "engine/platform/database.h"
#include "engine/platform/document_tables.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace lorva {
namespace {

// Builds a shared fixed clock from an ISO text, so every engine in these tests reads the same
// instant instead of the wall clock.
std::shared_ptr<FixedClock> clockAt(const char* iso) { return std::make_shared<FixedClock>(*parseLocalTime(iso)); }

// Each engine gets the given data directory and a clock fixed at 14 December 2026, which is why
// the month-based operations below ask for "2026-12".
EngineOptions optionsFor(const std::string& dir) {
  EngineOptions o;
  o.dataDir = dir;
  o.clock = clockAt("2026-12-14T10:00:00Z");
  return o;
}

// Parses the argument text and dispatches through the registry, so argument checking and operation
// lookup are exercised along with the engine itself.
json::value call(Engine& e, const char* op, const char* args = "{}") { return api::call(e, op, json::parse(args)); }

// b loads its copy before either engine writes, so each later upsert lands on a document the other
// engine has already changed; no write may be lost.
TEST(Engine, TwoEnginesOnOneDataDirectoryNeverOverwriteEachOther) {
  testing::TempDir dir;
  Engine a(optionsFor(dir.path()));
  Engine b(optionsFor(dir.path()));
  std::atomic<int> bChanged{0};
  call(b, "storeState");  // b reads the data now, before a writes
  // Subscribing after b's first read means only the three upserts can raise "changed" on b.
  b.events().subscribe([&](const Event& e) {
    if (e.name == "changed") ++bChanged;
  });
  call(a, "upsert", R"({"collection": "goals", "record": {"id": "a1", "name": "de A"}})");
  call(b, "upsert", R"({"collection": "goals", "record": {"id": "b1", "name": "de B"}})");
  call(a, "upsert", R"({"collection": "goals", "record": {"id": "a2", "name": "de A de novo"}})");
  // Both engines must end with all three goals: a's second write follows b's write, and b's write
  // followed a's first.
  for (Engine* e : {&a, &b}) {
    std::string goals = json::stringify(json::getArray(call(*e, "getDocument"), "goals"));
    EXPECT_NE(goals.find("a1"), std::string::npos) << goals;
    EXPECT_NE(goals.find("b1"), std::string::npos) << goals;
    EXPECT_NE(goals.find("a2"), std::string::npos) << goals;
  }
  EXPECT_EQ(bChanged.load(), 3);  // its own change and the two it took in
}

TEST(Engine, AFailedLoadRefusesEveryWriteAndKeepsTheStoredText) {
  testing::TempDir dir;
  // A stored document that this engine does not load; storeState reports a hydrationError for it.
  const std::string corrupt = R"({"state":{"data":{"goals":[{"id":"g"}]}},"version":7})";
  Database::open(dir.path())->writeKv("lorva:data", corrupt);
  Engine e(optionsFor(dir.path()));
  json::value state = call(e, "storeState");
  EXPECT_TRUE(json::hasText(state, "hydrationError"));
  // The stored text is handed back exactly as kept, so it can still be copied out.
  EXPECT_EQ(call(e, "rawStoredData"), json::value(corrupt));
  // One case per kind of write: insert, settings patch, full reset, whole-document replacement and
  // removal.
  const char* writes[][2] = {
      {"upsert", R"({"collection": "goals", "record": {"id": "x"}})"},
      {"setSettings", R"({"patch": {"theme": "dark"}})"},
      {"resetAll", "{}"},
      {"replaceData", R"({"document": {}})"},
      {"remove", R"({"collection": "goals", "id": "g"})"},
  };
  // A write that returns normally counts as a failure; any exception other than UserError escapes
  // and fails the test.
  for (const auto& [op, args] : writes) {
    try {
      call(e, op, args);
      ADD_FAILURE() << op << " was allowed";
    } catch (const UserError& err) {
      EXPECT_NE(std::string(err.what()).find("nada é gravado"), std::string::npos) << op << ": " << err.what();
    }
  }
  // Nothing computes over (or copies out) a document that is not the person's.
  const char* reads[][2] = {
      {"getDocument", "{}"},
      {"getRecord", R"({"collection": "goals", "id": "g"})"},
      {"monthPayables", R"({"month": "2026-12"})"},
      {"dailyAllowance", "{}"},
  };
  // Reads are refused with the text saying the data could not be opened, not with the write
  // refusal.
  for (const auto& [op, args] : reads) {
    try {
      call(e, op, args);
      ADD_FAILURE() << op << " answered";
    } catch (const UserError& err) {
      EXPECT_NE(std::string(err.what()).find("Não foi possível abrir seus dados"), std::string::npos) << op;
    }
  }
  // After every refused call, a fresh connection still finds the original bytes under the same
  // key.
  EXPECT_EQ(Database::open(dir.path())->readKv("lorva:data"), corrupt);
}

// A document opened from a file is read-only for every write, whichever path it takes.
TEST(Engine, ADocumentFileRefusesEveryWrite) {
  testing::TempDir dir;
  std::string file = dir.file("doc.json");
  std::ofstream(file) << R"({"incomes":[{"id":"i","name":"Salário","gross":3000,"employment":"clt",)"
                         R"("hiredAt":"2020-01-01","start":"2020-01"}]})";
  // The engine's own data directory is a subdirectory, kept apart from the document file it opens.
  EngineOptions options = optionsFor(dir.file("data"));
  options.docFile = file;
  Engine e(options);
  // syncThirteenth and resetAll both take the write path and must be refused with the read-only
  // text.
  for (const char* op : {"syncThirteenth", "resetAll"}) {
    try {
      call(e, op);
      ADD_FAILURE() << op << " answered success";
    } catch (const UserError& err) {
      EXPECT_NE(std::string(err.what()).find("somente para leitura"), std::string::npos) << op;
    }
  }
  // The single income from the file is still there after both refusals.
  EXPECT_EQ(json::getArray(call(e, "getDocument"), "incomes").size(), 1u);
}

TEST(Engine, RetryingALoadReadsTheStoredDataAgain) {
  testing::TempDir dir;
  Database::open(dir.path())->writeKv("lorva:data", "{corrompido");
  Engine e(optionsFor(dir.path()));
  // retryLoad answers false while the stored text still fails to parse, and leaves that text
  // untouched.
  EXPECT_EQ(call(e, "retryLoad"), json::value(false));
  EXPECT_EQ(Database::open(dir.path())->readKv("lorva:data"), std::string("{corrompido"));
  // The person restores a good copy by other means; "Tentar de novo" now opens it.
  Database::open(dir.path())->writeKv("lorva:data", R"({"state":{"data":{"goals":[{"id":"g"}]}},"version":0})");
  // Once a readable document is in place, retryLoad answers true and writes are accepted again:
  // the new goal joins the loaded one, making two.
  EXPECT_EQ(call(e, "retryLoad"), json::value(true));
  EXPECT_FALSE(json::hasText(call(e, "storeState"), "hydrationError"));
  call(e, "upsert", R"({"collection": "goals", "record": {"id": "h"}})");
  EXPECT_EQ(json::getArray(call(e, "getDocument"), "goals").size(), 2u);
}

// The plans computed over the document that failed to load are never answered for the one read again.
TEST(Engine, RetryingALoadDropsWhatWasComputedBefore) {
  testing::TempDir dir;
  // An empty data object under version 9 does not load, so monthPayables throws below.
  Database::open(dir.path())->writeKv("lorva:data", R"({"state":{"data":{}},"version":9})");
  Engine e(optionsFor(dir.path()));
  EXPECT_THROW(call(e, "monthPayables", R"({"month": "2026-12"})"), UserError);
  Database::open(dir.path())
      ->writeKv("lorva:data", R"({"state":{"data":{"bills":[{"id":"b","name":"Aluguel","amount":1500,"dueDay":10,)"
                              R"("recurrence":"monthly","start":"2026-01"}]}},"version":0})");
  // The retried load must replace anything computed before it; the December payables then hold
  // only the monthly rent bill that starts in January 2026.
  EXPECT_EQ(call(e, "retryLoad"), json::value(true));
  json::value payables = call(e, "monthPayables", R"({"month": "2026-12"})");
  ASSERT_EQ(payables.as_array().size(), 1u);
  EXPECT_EQ(json::getString(payables.as_array()[0], "name"), "Aluguel");
}

TEST(Engine, BadArgumentsChangeNothing) {
  testing::TempDir dir;
  Engine e(optionsFor(dir.path()));
  // Each case has one bad argument: a wrong type, month 13, an integer where a flag is expected, a
  // misspelt name, or names the operation does not take.
  const char* cases[][2] = {
      {"upsert", R"({"collection": 5, "record": {"id": "x"}})"},
      {"upsert", R"({"collection": "goals", "record": "x"})"},
      {"upsert", R"({"collection": "goals", "record": {"id": "x"}, "silent": "sim"})"},
      {"upsertMany", R"({"collection": "goals", "records": {}})"},
      {"setSettings", R"({"patch": [1]})"},
      {"replaceData", R"({"document": "texto"})"},
      {"setMonth", R"({"month": "2026-13"})"},
      {"setLocked", R"({"flag": 1})"},
      {"upsert", R"({"collection": "goals", "record": {"id": "x"}, "silnet": true})"},
      {"formatMoney", R"({"x": 1, "y": 2})"},
  };
  for (const auto& [op, args] : cases) {
    EXPECT_THROW(call(e, op, args), UserError) << op << " " << args;
  }
  // Revision 0 shows that no case got as far as a write.
  EXPECT_EQ(json::toNumber(call(e, "storeState").at("revision")), 0);
  // Opening the database afresh and finding no document table members confirms that nothing
  // reached storage either.
  EXPECT_EQ(DocumentTables(*Database::open(dir.path())).members().size(), 0u);
}

TEST(Engine, AMisspeltArgumentOrOperationIsNamed) {
  testing::TempDir dir;
  Engine e(optionsFor(dir.path()));
  try {
    call(e, "upsert", R"({"collection": "goals", "record": {"id": "x"}, "silnet": true})");
    ADD_FAILURE() << "accepted";
  } catch (const UserError& err) {
    // The error carries the misspelt argument's name in its field as well as in its text.
    EXPECT_EQ(err.field, "silnet");
    EXPECT_NE(std::string(err.what()).find("silnet"), std::string::npos);
  }
  // An unknown operation name throws its own exception type, separate from UserError.
  EXPECT_THROW(call(e, "upsret"), UnknownOperation);
}

}  // namespace
}  // namespace lorva
