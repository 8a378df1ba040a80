/*
 * Tests the Store against a real SQLite file in a temporary directory, checking what it writes and
 * the exact document the file holds afterwards. Each test opens through the fixture, which builds
 * a Database, wraps it in a DatabaseDocument and loads a Store, then edits only through Store
 * methods. The fixture then checks the file through a second connection, either as stored (reread)
 * or as a fresh load would normalise it (loaded). A FixedClock is advanced between steps so that
 * each stamped edit gets a new updatedAt, and an EventBus subscription records every event into
 * seen. rowsWritten measures how many rows each step changed, and storeLegacy plants text in the
 * older kv layout to exercise migration and damaged data.
 */
#include "engine/runtime/store.h"

#include "engine/core/data_envelope.h"
#include "engine/core/errors.h"
#include "engine/platform/database.h"
#include "engine/platform/document_tables.h"
#include "engine/runtime/database_document.h"
#include "tests/support/same_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace lorva {
namespace {

void sql(const std::string& dir, const std::string& statement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/lorva.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
  sqlite3_close(db);
}

class StoreTest : public ::testing::Test {
 protected:
  // The clock starts at 2026-12-14T10:00:00Z. The subscription records the events of every Store
  // built on this bus, including the second stores and the one in loaded(), not just the fixture's
  // own.
  StoreTest() : clock(parseLocalTime("2026-12-14T10:00:00Z").value()) {
    events.subscribe([this](const Event& e) { seen.push_back(e); });
  }

  Store& open() {
    // The old Store goes first because its DatabaseDocument refers to *db; replacing db while that
    // Store lived would leave it pointing at a closed Database.
    store.reset();
    db = Database::open(dir.path());
    store = std::make_unique<Store>(clock, events, std::make_unique<DatabaseDocument>(*db));
    store->load();
    return *store;
  }
  // The document another process reads from the file now, exactly as stored.
  std::string reread() {
    auto other = Database::open(dir.path());
    auto stored = DatabaseDocument(*other).read();
    // "(nada)" stands in when nothing is stored, so a comparison fails with readable text instead
    // of dereferencing an empty optional.
    return stored ? json::stringify(*stored) : "(nada)";
  }
  // The document a store opening the file now would hold (stored, then normalised as every load does).
  std::string loaded() {
    auto other = Database::open(dir.path());
    // Shares the clock and the bus with the fixture's store, so its load sees the same time and
    // its events land in seen as well.
    Store fresh(clock, events, std::make_unique<DatabaseDocument>(*other));
    fresh.load();
    return json::stringify(fresh.data());
  }
  // Rows SQLite changed on this store's connection since the last call.
  int rowsWritten() {
    // sqlite3_total_changes counts the rows each INSERT, UPDATE or DELETE changed since this
    // connection opened. Subtracting the previous total isolates one step: totals 2010 then 2013
    // give 3.
    int total = sqlite3_total_changes(db->handle());
    int delta = total - lastTotal;
    lastTotal = total;
    return delta;
  }
  // Opens a fresh connection each time. After a successful migration the key is gone, so this
  // yields an empty optional.
  std::optional<std::string> legacyText() { return Database::open(dir.path())->readKv("lorva:data"); }
  void storeLegacy(const std::string& text) {
    // The kv table may not exist in a new file, so it is created first; writeKv then stores the
    // text under the older layout's single key.
    sql(dir.path(), "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value)");
    auto other = Database::open(dir.path());
    other->writeKv("lorva:data", text);
  }
  const json::object& settings() { return json::getObject(store->data(), "settings"); }
  std::string updatedAt() { return json::getString(store->data(), "updatedAt"); }
  long changedEvents() {
    // Counts only "changed" events, leaving out other events such as "save-error".
    return std::count_if(seen.begin(), seen.end(), [](auto& e) { return e.name == "changed"; });
  }

  testing::TempDir dir;
  FixedClock clock;
  EventBus events;
  std::vector<Event> seen;
  std::unique_ptr<Database> db;
  std::unique_ptr<Store> store;
  // The baseline for rowsWritten; it is never reset when open() makes a new connection.
  int lastTotal = 0;
};

TEST_F(StoreTest, FreshStoreWritesNothingUntilTheFirstChange) {
  Store& s = open();
  EXPECT_TRUE(s.hydrated());
  // Loading an empty file yields the default document, whose 35 categories live only in memory: no
  // members are stored and no rows are written until the upsert.
  EXPECT_EQ(json::getArray(s.data(), "categories").size(), 35u);
  EXPECT_EQ(DocumentTables(*db).members().size(), 0u);
  EXPECT_EQ(rowsWritten(), 0);
  s.upsert("goals", json::parse(R"({"id": "g1", "name": "Viagem", "target": 5000})"), false);
  struct stat st {};
  // The database file is only checked after the first write, and its permission bits (masked with
  // 0777) must be owner read and write only.
  ASSERT_EQ(::stat((dir.path() + "/lorva.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
  EXPECT_EQ(db->userVersion(), DocumentTables::kSchemaVersion);
}

// Whatever the edit, the file holds exactly the document in memory: members, records and their order.
TEST_F(StoreTest, EveryKindOfEditIsStoredExactly) {
  Store& s = open();
  // Members the Store has no special handling for ("zeta", "extra") are included so the test
  // covers them being written and kept verbatim.
  s.replaceData(json::parse(R"({"zeta": {"kept": [1, 2]}, "version": 1, "goals": [{"id": "g0"}],
                                "debts": [], "extra": "fim"})"));
  // Six debts, t0 to t5, give a list long enough for edits at the front, in the middle and at the
  // end.
  for (int i = 0; i < 6; ++i) s.upsert("debts", json::object{{"id", "t" + std::to_string(i)}, {"amount", i}}, false);
  struct Edit {
    const char* what;
    std::function<void()> act;
  };
  // The edits run in this order on the same store, so each one sees the result of the ones before
  // it; for example "remove the first" removes t0 from a list that already ends with t9.
  const Edit edits[] = {
      {"replace in the middle", [&] { s.upsert("debts", json::parse(R"({"id": "t2", "amount": 99})"), false); }},
      {"append", [&] { s.upsert("debts", json::parse(R"({"id": "t9", "amount": 9})"), false); }},
      {"remove the first", [&] { s.remove("debts", "t0"); }},
      {"remove in the middle", [&] { s.remove("debts", "t3"); }},
      {"remove what is not there", [&] { s.remove("debts", "nada"); }},
      {"many: replace and append",
       [&] {
         s.upsertMany("debts", json::parse(R"([{"id": "t5", "v": 1}, {"id": "n1"}, {"id": "t1", "v": 2}])").as_array(),
                      false);
       }},
      {"settings",
       [&] {
         s.setSettings(json::object{{"theme", "dark"}, {"novo", json::array{1}}}, false);
       }},
      {"new member",
       [&] {
         // change takes the member names the mutator may touch and a flag, then runs the mutator
         // on the document object; the mutator returns whether anything changed.
         s.change({"profile"}, false, [](json::object& d) {
           d["profile"] = json::object{{"name", "Ana"}};
           return true;
         });
       }},
      {"member removed",
       [&] { s.change({"extra"}, false, [](json::object& d) { return json::removeMember(d, "extra"); }); }},
      {"in place, declared",
       [&] {
         s.change({"debts"}, false, [](json::object& d) {
           // The record is edited in place inside the list, so only the member name given to
           // change tells the store that debts must be written again.
           d["debts"].get_array()[1].get_object()["amount"] = 7.5;
           return true;
         });
       }},
      {"reorder",
       [&] {
         s.change({"debts"}, false, [](json::object& d) {
           auto& list = d["debts"].get_array();
           std::reverse(list.begin(), list.end());
           return true;
         });
       }},
      {"collection becomes a text and back",
       [&] {
         // Goals turns into a plain text and then back into an array, so the stored rows must
         // follow a member whose kind changes.
         s.change({"goals"}, true, [](json::object& d) {
           d["goals"] = "estragado";
           return true;
         });
         s.change({"goals"}, true, [](json::object& d) {
           d["goals"] = json::array{json::object{{"id", "g1"}}};
           return true;
         });
       }},
      {"conversation first",
       [&] {
         s.saveDalviChat(json::object{{"id", "c1"}});
         s.saveDalviChat(json::object{{"id", "c2"}});
         // The third save replaces c1 with a version that has messages, after c2 was saved in
         // between.
         s.saveDalviChat(json::object{{"id", "c1"}, {"messages", json::array{json::object{{"text", "oi"}}}}});
       }},
      {"replace everything but one record",
       [&] {
         // The whole document is copied with one amount changed and handed to replaceData, so a
         // full replacement that differs in a single record must still leave the file identical.
         json::value copy = s.data();
         copy.get_object()["debts"].get_array()[0].get_object()["amount"] = 1234;
         s.replaceData(copy);
       }},
      {"reset", [&] { s.resetAll(); }},
  };
  for (const auto& edit : edits) {
    // Each edit runs at a later clock time, so edits that stamp write a different updatedAt. Every
    // edit, including the removal of a missing id, is followed by comparing the raw file with
    // memory.
    clock.advance(1000);
    edit.act();
    EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data()))) << edit.what;
  }
}

// One edit of a large list writes its own row and the stamp, not the list.
TEST_F(StoreTest, AnEditWritesOnlyWhatItChanged) {
  Store& s = open();
  json::array many;
  // Creates 2000 records, so writing the whole list would far exceed the handful of rows each edit
  // below is allowed to change.
  for (int i = 0; i < 2000; ++i) many.push_back(json::object{{"id", "t" + std::to_string(i)}, {"amount", i}});
  s.upsertMany("debts", many, false);
  s.upsert("goals", json::parse(R"({"id": "g"})"), false);  // after a load: the first write compares it all once
  // Discards the rows written so far, so the next reading counts only the single upsert.
  rowsWritten();
  s.upsert("debts", json::parse(R"({"id": "t1500", "amount": 1})"), false);
  EXPECT_LE(rowsWritten(), 3);  // the row, updatedAt, the generation
  s.remove("debts", "t10");
  EXPECT_LE(rowsWritten(), 3);
  s.upsert("debts", json::parse(R"({"id": "t1500", "amount": 1})"), true);  // nothing new
  EXPECT_LE(rowsWritten(), 1);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

TEST_F(StoreTest, StampingRules) {
  Store& s = open();
  // The stamp the document had when it was first loaded, compared at the end to prove that some
  // steps did stamp.
  std::string created = updatedAt();
  struct Step {
    std::function<void()> act;
    bool stamps;
    const char* what;
  };
  // Steps run in order at ever later clock times. A settings change that touches only lastSync,
  // and calls passing true, must leave updatedAt alone. A real settings change, a non-silent
  // upsert and a remove must set it to clock.nowIso().
  const Step steps[] = {
      {[&] {
         s.setSettings(json::object{{"lastSync", "2026-12-14T09:00:00.000Z"}}, false);
       },
       false, "lastSync only"},
      {[&] {
         s.setSettings(json::object{{"privacy", true}}, true);
       },
       false, "silent settings"},
      {[&] { s.upsert("bills", json::parse(R"({"id": "b"})"), true); }, false, "silent upsert"},
      {[&] {
         // lastSync changes here too, but privacy changing alongside it is enough to stamp.
         s.setSettings(json::object{{"privacy", false}, {"lastSync", "x"}}, false);
       },
       true, "settings"},
      {[&] { s.upsert("bills", json::parse(R"({"id": "b", "name": "Luz"})"), false); }, true, "upsert"},
      {[&] { s.remove("bills", "b"); }, true, "remove"},
  };
  for (const auto& step : steps) {
    // Advancing before each step makes a stamping step produce a value different from before, so a
    // missing stamp cannot go unnoticed.
    clock.advance(1000);
    std::string before = updatedAt();
    step.act();
    if (step.stamps) {
      EXPECT_EQ(updatedAt(), clock.nowIso()) << step.what;
    } else {
      EXPECT_EQ(updatedAt(), before) << step.what;
    }
  }
  EXPECT_NE(created, updatedAt());
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

TEST_F(StoreTest, UpsertManyAndBadInput) {
  Store& s = open();
  s.upsert("bills", json::parse(R"({"id": "a", "v": 0})"), false);
  // Records merge by id: "a" is replaced by v 2 and keeps its place, the two "b" records collapse
  // into the last one (v 3), and every stored bill gains empty "overrides" and "paid" objects.
  s.upsertMany("bills", json::parse(R"([{"id": "b", "v": 1}, {"id": "a", "v": 2}, {"id": "b", "v": 3}])").as_array(),
               false);
  EXPECT_EQ(json::stringify(json::getArray(s.data(), "bills")),
            R"([{"id":"a","v":2,"overrides":{},"paid":{}},{"id":"b","v":3,"overrides":{},"paid":{}}])");
  std::string before = json::stringify(s.data());
  // Every refused call below must leave both the document text and this revision unchanged.
  auto rev = s.revision();
  // Wraps 1 in the given number of arrays: deep(2) is [[1]].
  auto deep = [](int levels) {
    json::value v = 1;
    for (int i = 0; i < levels; ++i) v = json::array{v};
    return v;
  };
  // These are refused in turn: the unknown "wishes" collection, a record without id, a non-object
  // record, and a batch whose second record has a numeric id. In that batch the valid "c" is not
  // stored either.
  EXPECT_THROW(s.upsert("wishes", json::parse(R"({"id": "x"})"), false), UserError);
  EXPECT_THROW(s.upsert("bills", json::parse(R"({"name": "sem id"})"), false), UserError);
  EXPECT_THROW(s.upsert("bills", json::parse("[1]"), false), UserError);
  EXPECT_THROW(s.upsertMany("bills", json::parse(R"([{"id": "c"}, {"id": 5}])").as_array(), false), UserError);
  // Nesting that a later read could not take back is refused before anything is written.
  EXPECT_THROW(s.upsert("bills", json::object{{"id", "d"}, {"x", deep(json::kMaxDocumentDepth - 2)}}, false),
               UserError);
  // Settings take one level more than a bill record: kMaxDocumentDepth - 1 is refused here, while
  // for records kMaxDocumentDepth - 2 is refused and kMaxDocumentDepth - 3 is accepted.
  EXPECT_THROW(s.setSettings(json::object{{"x", deep(json::kMaxDocumentDepth - 1)}}, false), UserError);
  EXPECT_EQ(json::stringify(s.data()), before);
  EXPECT_EQ(s.revision(), rev);
  EXPECT_TRUE(testing::sameText(reread(), before));
  // The deepest accepted record reads back.
  s.upsert("bills", json::object{{"id", "d"}, {"x", deep(json::kMaxDocumentDepth - 3)}}, false);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
  // The document wrapped as an envelope of the older layout must also parse, so accepted depth
  // still fits once the envelope adds its own levels.
  EXPECT_NO_THROW(json::parse(envelopeOf(s.data())));
}

// A record the plan could not read is refused by the write itself, naming its field.
TEST_F(StoreTest, DamagedRecordsAreRefusedAtTheDoor) {
  Store& s = open();
  struct Case {
    const char *collection, *record, *field;
  } cases[] = {
      {"purchases", R"({"id": "p", "name": "TV", "total": 1200, "count": 10})", "firstDue"},
      {"purchases", R"({"id": "p", "total": 1200, "count": 10, "firstDue": "2025-3-5"})", "firstDue"},
      {"transactions", R"({"id": "t", "date": "ontem", "amount": 5, "type": "expense"})", "date"},
      {"bills", R"({"id": "b", "name": "Luz", "start": "2025-13"})", "start"},
  };
  std::string before = json::stringify(s.data());
  for (const auto& c : cases) {
    try {
      s.upsert(c.collection, json::parse(c.record), false);
      ADD_FAILURE() << c.record << " was stored";
    } catch (const UserError& e) {
      EXPECT_EQ(e.field, c.field) << c.record;
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
    // The bad record follows a valid one, so the whole batch must be refused and "ok" must not be
    // stored either; the final comparison with before proves it.
    json::array many{json::parse(R"({"id": "ok"})"), json::parse(c.record)};
    EXPECT_THROW(s.upsertMany(c.collection, many, false), UserError) << c.record;
  }
  EXPECT_EQ(json::stringify(s.data()), before);
}

TEST_F(StoreTest, ConversationsKeepTheLastMessagesAndTheNewestFirst) {
  Store& s = open();
  // After 52 saves the list is capped at 50 with the newest first, c51 down to c2. Saving c10
  // moves it to the front and keeps only the last 200 of its 250 messages, texts "50" to "249".
  for (int i = 0; i < 52; ++i) s.saveDalviChat(json::object{{"id", "c" + std::to_string(i)}});
  json::array messages;
  for (int i = 0; i < 250; ++i) messages.push_back(json::object{{"text", std::to_string(i)}});
  s.saveDalviChat(json::object{{"id", "c10"}, {"messages", messages}});
  const auto& chats = json::getArray(s.data(), "dalviChats");
  ASSERT_EQ(chats.size(), 50u);
  EXPECT_EQ(json::getString(chats[0], "id"), "c10");
  EXPECT_EQ(json::getString(chats[1], "id"), "c51");
  const auto& kept = json::getArray(chats[0], "messages");
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(json::getString(kept[0], "text"), "50");
  s.removeDalviChat("c10");
  // With c10 removed, the next newest, c51, moves up to the front.
  EXPECT_EQ(json::getString(json::getArray(s.data(), "dalviChats")[0], "id"), "c51");
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

TEST_F(StoreTest, ResetAllKeepsPinThemeAndProfileAndStopsAutomaticSync) {
  Store& s = open();
  // Settings the reset must keep (pinHash, theme) are mixed with sync switches it must turn off
  // and a syncBase it must drop.
  s.setSettings(json::parse(R"({"pinHash": "h", "theme": "dark",
      "github": {"repo": "ana/dados", "auto": true, "syncBase": "abc"}, "openFinance": {"autoSync": true}})")
                    .as_object(),
                false);
  s.change({"profile"}, false, [](json::object& d) {
    d["profile"] = json::object{{"name", "Ana"}};
    return true;
  });
  s.upsert("transactions", json::parse(R"({"id": "t", "date": "2026-12-01", "amount": 10})"), false);
  s.upsert("categories", json::parse(R"({"id": "mine", "name": "Minha"})"), false);
  // resetAll counts as one whole-document replacement.
  auto replacements = s.replacementCount();
  s.resetAll();
  const json::value& d = s.data();
  EXPECT_EQ(s.replacementCount(), replacements + 1);
  EXPECT_TRUE(json::getArray(d, "transactions").empty());
  // The custom category "mine" is gone and the default 35 categories are back.
  EXPECT_EQ(json::getArray(d, "categories").size(), 35u);
  EXPECT_EQ(json::getString(settings(), "pinHash"), "h");
  EXPECT_EQ(json::getString(settings(), "theme"), "dark");
  EXPECT_EQ(json::getString(json::getObject(d, "profile"), "name"), "Ana");
  // Only repo survives from github, with auto forced to false and syncBase removed; openFinance
  // keeps only autoSync, set to false.
  EXPECT_EQ(json::stringify(settings().at("github")), R"({"repo":"ana/dados","auto":false})");
  EXPECT_EQ(json::stringify(settings().at("openFinance")), R"({"autoSync":false})");
}

TEST_F(StoreTest, ReplaceDataNormalisesAndKeepsUpdatedAt) {
  Store& s = open();
  s.replaceData(
      json::parse(R"({"updatedAt": "2020-01-01T00:00:00.000Z", "purchases": [{"id": "p", "paid": ["1", 2, null]}]})"));
  EXPECT_EQ(updatedAt(), "2020-01-01T00:00:00.000Z");
  EXPECT_EQ(json::stringify(json::getArray(s.data(), "purchases")), R"([{"id":"p","paid":[2]}])");
  EXPECT_EQ(s.replacementCount(), 1u);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

// The older layout (one envelope text) is read once and becomes rows in the same transaction.
TEST_F(StoreTest, TheOlderLayoutIsMigratedOnFirstOpen) {
  // "futuro" is a member the store does not know, and it must survive the migration unchanged.
  json::value stored = json::parse(R"({"version":1,"goals":[{"id":"g","name":"Casa"}],"futuro":{"a":1},
                                       "updatedAt":"2025-01-01T00:00:00.000Z"})");
  // The legacy text is planted before open(), so this open is the first one and finds only the kv
  // layout.
  storeLegacy(envelopeOf(stored));
  Store& s = open();
  ASSERT_FALSE(s.hydrationError());
  EXPECT_EQ(json::getString(json::getArray(s.data(), "goals")[0], "name"), "Casa");
  EXPECT_EQ(json::stringify(json::getObject(s.data(), "futuro")), R"({"a":1})");
  // After migration the kv entry is gone, so the envelope is never read a second time.
  EXPECT_FALSE(legacyText());
  EXPECT_EQ(db->userVersion(), DocumentTables::kSchemaVersion);
  // The rows hold the document as it was stored; what loading adds is written with the first change.
  s.upsert("goals", json::parse(R"({"id": "h"})"), false);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

TEST_F(StoreTest, UnreadableStoredDataLeavesTheStoreReadOnlyAndTheTextUntouched) {
  // Each text fails to load: it is not JSON, data is not an object, data is missing, the version
  // is 2, or the version is absent.
  const char* corrupt[] = {
      "not json {",
      R"({"state": {"data": 5}, "version": 0})",
      R"({"state": {}, "version": 0})",
      R"({"state": {"data": {"version": 1}}, "version": 2})",
      R"({"state": {"data": {"version": 1}}})",
  };
  // The same checks hold for each text: hydrated yet with a hydrationError, read-only, every read
  // and write throws UserError, the kv text is byte for byte as planted, and the store's
  // connection changed no rows.
  for (const char* text : corrupt) {
    storeLegacy(text);
    Store& s = open();
    EXPECT_TRUE(s.hydrated()) << text;
    EXPECT_TRUE(s.hydrationError()) << text;
    EXPECT_TRUE(s.readOnly()) << text;
    EXPECT_THROW(s.data(), UserError) << text;
    EXPECT_THROW(s.upsert("goals", json::parse(R"({"id": "g"})"), false), UserError) << text;
    EXPECT_THROW(s.resetAll(), UserError) << text;
    EXPECT_EQ(legacyText(), std::string(text));
    EXPECT_EQ(rowsWritten(), 0) << text;
  }
}

TEST_F(StoreTest, AFileOfANewerLayoutIsOpenedReadOnly) {
  // Writing once gives the file current rows and the current schema version. The store is then
  // closed before user_version is raised to 99 from outside.
  open().upsert("goals", json::parse(R"({"id": "g"})"), false);
  store.reset();
  sql(dir.path(), "PRAGMA user_version = 99");
  Store& s = open();
  ASSERT_TRUE(s.hydrationError());
  // The error text must mention a newer version ("versão mais nova").
  EXPECT_NE(s.hydrationError()->find("versão mais nova"), std::string::npos);
  EXPECT_THROW(s.upsert("goals", json::parse(R"({"id": "h"})"), false), UserError);
  EXPECT_EQ(rowsWritten(), 0);
}

TEST_F(StoreTest, RawTextOfAFailedLoadIsOfferedUnlessItHoldsAPin) {
  // Each pair gives a legacy text and whether rawStoredText must offer it. Text from a failed load
  // is offered unless it holds a pinHash value (spacing around the colon does not hide one), even
  // as broken JSON; a null pinHash is still offered, and text that loads is never offered.
  const std::pair<const char*, bool> cases[] = {
      {R"({"state": {"data": {"settings": {"theme": "dark"}}}, "version": 3})", true},
      {R"({"state": {"data": {"settings": {"pinHash" :  "abc"}}}, "version": 3})", false},
      {R"({"state": {"data": {"settings": {"pinHash": null}}}, "version": 3})", true},
      {"broken {\"pinHash\":\"x\"", false},
      {"broken", true},
      {R"({"state": {"data": {}}, "version": 0})", false},  // it loaded: nothing to rescue
  };
  for (const auto& [text, offered] : cases) {
    store.reset();
    // Every iteration starts as a first open of the older layout: the row tables are dropped and
    // the schema version reset, after the previous store has been closed.
    sql(dir.path(), "DROP TABLE IF EXISTS doc_members; DROP TABLE IF EXISTS doc_records; PRAGMA user_version = 0");
    storeLegacy(text);
    Store& s = open();
    auto raw = s.rawStoredText();
    EXPECT_EQ(raw.has_value(), offered) << text;
    if (offered) {
      EXPECT_EQ(*raw, text);
    }
  }
}

// A write that fails is never acknowledged: the change throws, the event is raised, and the document in
// memory is what the file holds; the next change writes normally once the disk takes it again.
TEST_F(StoreTest, AFailedWriteIsNotAcknowledgedAndTheDocumentGoesBack) {
  Store& s = open();
  s.upsert("goals", json::parse(R"({"id": "g1"})"), false);
  // The trigger aborts every insert into doc_records with the message 'disco cheio', so any write
  // that adds a record fails as a full disk would.
  sql(dir.path(),
      "CREATE TRIGGER disk_full BEFORE INSERT ON doc_records BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  // Earlier events are cleared so that only the save-error events from this loop are counted.
  seen.clear();
  // The failure is tried twice to show that it leaves the store able to try again, with memory
  // still holding one goal each time.
  for (int i = 0; i < 2; ++i) {
    try {
      s.upsert("goals", json::parse(R"({"id": "g2"})"), false);
      ADD_FAILURE() << "a failed write was acknowledged";
    } catch (const StorageFailure& e) {
      EXPECT_NE(std::string(e.what()).find("disco cheio"), std::string::npos) << e.what();
    }
    EXPECT_EQ(json::getArray(s.data(), "goals").size(), 1u);
  }
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto& e) { return e.name == "save-error"; }), 2);
  // A normalising load of the file must equal memory, so the rejected g2 never reached the file.
  EXPECT_TRUE(testing::sameText(loaded(), json::stringify(s.data())));
  sql(dir.path(), "DROP TRIGGER disk_full");
  // With the trigger gone, the same upsert succeeds with no further recovery step.
  s.upsert("goals", json::parse(R"({"id": "g2"})"), false);
  EXPECT_EQ(json::getArray(s.data(), "goals").size(), 2u);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

// Two stores on one file: each change is made on what the other stored, never over it.
TEST_F(StoreTest, TwoStoresOnOneFileNeverWriteOverEachOther) {
  Store& a = open();
  auto otherDb = Database::open(dir.path());
  // A second Store on its own connection to the same file, sharing the clock and the bus.
  Store b(clock, events, std::make_unique<DatabaseDocument>(*otherDb));
  b.load();
  // The writes alternate between the stores. Each store builds on what the other stored, so both
  // end with a1, b1, a2 in that order, and b's settings change keeps all three goals.
  a.upsert("goals", json::parse(R"({"id": "a1"})"), false);
  b.upsert("goals", json::parse(R"({"id": "b1"})"), false);
  a.upsert("goals", json::parse(R"({"id": "a2"})"), false);
  b.setSettings(json::object{{"theme", "dark"}}, false);
  std::string expected = R"([{"id":"a1"},{"id":"b1"},{"id":"a2"}])";
  EXPECT_EQ(json::stringify(json::getArray(a.data(), "goals")), expected);
  EXPECT_EQ(json::stringify(json::getArray(b.data(), "goals")), expected);
  EXPECT_EQ(json::parse(reread()).at("goals"), json::parse(expected));
  EXPECT_EQ(json::getString(json::parse(reread()).at("settings"), "theme"), "dark");
}

// Inside a transaction an operation computes first and changes after: when the other store wrote in
// between, the operation runs again on the stored document instead of writing a stale result.
TEST_F(StoreTest, ATransactionThatReadAStaleDocumentRunsAgain) {
  Store& a = open();
  auto otherDb = Database::open(dir.path());
  Store b(clock, events, std::make_unique<DatabaseDocument>(*otherDb));
  b.load();
  int runs = 0;
  // On the first run the count is 0, then b stores "de-b" before a writes. Because b wrote in
  // between, the body runs again, sees one goal, skips b and stores vistas 1.
  a.transact([&] {
    ++runs;
    size_t count = json::getArray(a.data(), "goals").size();
    if (runs == 1) b.upsert("goals", json::parse(R"({"id": "de-b"})"), false);
    a.upsert("goals", json::object{{"id", "contagem"}, {"vistas", count}}, false);
  });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(json::stringify(json::getArray(a.data(), "goals")), R"([{"id":"de-b"},{"id":"contagem","vistas":1}])");
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(a.data())));
}

// A transaction stores all its changes or none, and announces them only once stored.
TEST_F(StoreTest, ATransactionIsAllOrNothing) {
  Store& s = open();
  s.upsert("goals", json::parse(R"({"id": "g0"})"), false);
  long before = changedEvents();
  // The body upserts g1 and then throws. No "changed" event is raised before the end, the
  // UserError passes through transact, and g1 exists neither in memory nor in the file.
  EXPECT_THROW(s.transact([&] {
    s.upsert("goals", json::parse(R"({"id": "g1"})"), false);
    EXPECT_EQ(changedEvents(), before);  // not yet: nothing is stored until the transaction ends
    throw UserError("desisto");
  }),
               UserError);
  EXPECT_EQ(json::stringify(json::getArray(s.data(), "goals")), R"([{"id":"g0"}])");
  EXPECT_TRUE(testing::sameText(loaded(), json::stringify(s.data())));
  // Both upserts are kept together, giving three goals in memory and in the file.
  s.transact([&] {
    s.upsert("goals", json::parse(R"({"id": "g1"})"), false);
    s.upsert("goals", json::parse(R"({"id": "g2"})"), false);
  });
  EXPECT_EQ(json::getArray(s.data(), "goals").size(), 3u);
  EXPECT_TRUE(testing::sameText(reread(), json::stringify(s.data())));
}

TEST_F(StoreTest, LockedFollowsThePin) {
  // The stored settings hold a pinHash, so the loaded store is locked. Replacing the document with
  // one that has no pin unlocks it.
  storeLegacy(R"({"state":{"data":{"settings":{"pinHash":"h"}}},"version":0})");
  Store& s = open();
  EXPECT_TRUE(s.locked());
  s.replaceData(json::parse("{}"));
  EXPECT_FALSE(s.locked());
}

}  // namespace
}  // namespace lorva
