#include "engine/runtime/store.h"

#include "engine/core/errors.h"
#include "engine/platform/database.h"
#include "engine/runtime/database_document.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace lorva {
namespace {

// Counts the writes that reach the real database.
class CountingStorage final : public DocumentStorage {
 public:
  explicit CountingStorage(Database& db) : inner_(db) {}
  std::optional<std::string> read() override { return inner_.read(); }
  void write(const std::string& text) override {
    inner_.write(text);
    ++writes;
  }
  int writes = 0;

 private:
  DatabaseDocument inner_;
};

void sql(const std::string& dir, const std::string& statement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/lorva.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
  sqlite3_close(db);
}

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : clock(parseLocalTime("2026-12-14T10:00:00Z").value()) {
    events.subscribe([this](const Event& e) { seen.push_back(e); });
  }

  Store& open() {
    store.reset();
    db = Database::open(dir.path());
    auto storage = std::make_unique<CountingStorage>(*db);
    counter = storage.get();
    store = std::make_unique<Store>(clock, events, std::move(storage));
    store->load();
    return *store;
  }
  std::optional<std::string> stored() { return Database::open(dir.path())->readKv("lorva:data"); }
  const json::object& settings() { return json::getObject(store->data(), "settings"); }
  std::string updatedAt() { return json::getString(store->data(), "updatedAt"); }

  testing::TempDir dir;
  FixedClock clock;
  EventBus events;
  std::vector<Event> seen;
  std::unique_ptr<Database> db;
  std::unique_ptr<Store> store;
  CountingStorage* counter = nullptr;
};

TEST_F(StoreTest, FreshStoreWritesNothingUntilTheFirstChange) {
  Store& s = open();
  EXPECT_TRUE(s.hydrated());
  EXPECT_EQ(json::getArray(s.data(), "categories").size(), 35u);
  EXPECT_FALSE(stored());
  s.upsert("goals", json::parse(R"({"id": "g1", "name": "Viagem", "target": 5000})"), false);
  auto text = stored();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind(R"({"state":{"data":{"version":1,)", 0), 0u);
  EXPECT_EQ(text->substr(text->size() - 14), R"(},"version":0})");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/lorva.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  // Reopened, the same document comes back.
  store.reset();
  Store& again = open();
  EXPECT_EQ(json::getString(json::getArray(again.data(), "goals")[0], "name"), "Viagem");
}

TEST_F(StoreTest, SameTextIsWrittenOnce) {
  Store& s = open();
  json::value goal = json::parse(R"({"id": "g1", "name": "Viagem"})");
  s.upsert("goals", goal, true);
  s.upsert("goals", goal, true);
  EXPECT_EQ(counter->writes, 1);
  EXPECT_EQ(s.revision(), 2u);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto& e) { return e.name == "changed"; }), 2);
}

TEST_F(StoreTest, StampingRules) {
  Store& s = open();
  std::string created = updatedAt();
  struct Step {
    std::function<void()> act;
    bool stamps;
    const char* what;
  };
  const Step steps[] = {
      {[&] { s.setSettings(json::object{{"lastSync", "2026-12-14T09:00:00.000Z"}}, false); }, false, "lastSync only"},
      {[&] { s.setSettings(json::object{{"privacy", true}}, true); }, false, "silent settings"},
      {[&] { s.upsert("bills", json::parse(R"({"id": "b"})"), true); }, false, "silent upsert"},
      {[&] { s.setSettings(json::object{{"privacy", false}, {"lastSync", "x"}}, false); }, true, "settings"},
      {[&] { s.upsert("bills", json::parse(R"({"id": "b", "name": "Luz"})"), false); }, true, "upsert"},
      {[&] { s.remove("bills", "b"); }, true, "remove"},
  };
  for (const auto& step : steps) {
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
}

TEST_F(StoreTest, UpsertManyAndBadInput) {
  Store& s = open();
  s.upsert("bills", json::parse(R"({"id": "a", "v": 0})"), false);
  s.upsertMany("bills", json::parse(R"([{"id": "b", "v": 1}, {"id": "a", "v": 2}, {"id": "b", "v": 3}])").as_array(),
               false);
  EXPECT_EQ(json::stringify(json::getArray(s.data(), "bills")),
            R"([{"id":"a","v":2,"overrides":{},"paid":{}},{"id":"b","v":3,"overrides":{},"paid":{}}])");
  std::string before = s.envelopeText();
  auto rev = s.revision();
  EXPECT_THROW(s.upsert("wishes", json::parse(R"({"id": "x"})"), false), UserError);
  EXPECT_THROW(s.upsert("bills", json::parse(R"({"name": "sem id"})"), false), UserError);
  EXPECT_THROW(s.upsert("bills", json::parse("[1]"), false), UserError);
  EXPECT_THROW(s.upsertMany("bills", json::parse(R"([{"id": "c"}, {"id": 5}])").as_array(), false), UserError);
  EXPECT_EQ(s.envelopeText(), before);
  EXPECT_EQ(s.revision(), rev);
}

TEST_F(StoreTest, ConversationsKeepTheLastMessagesAndTheNewestFirst) {
  Store& s = open();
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
  EXPECT_EQ(json::getString(json::getArray(s.data(), "dalviChats")[0], "id"), "c51");
}

TEST_F(StoreTest, ResetAllKeepsPinThemeAndProfileAndStopsAutomaticSync) {
  Store& s = open();
  s.setSettings(json::parse(R"({"pinHash": "h", "theme": "dark",
      "github": {"repo": "ana/dados", "auto": true, "syncBase": "abc"}, "openFinance": {"autoSync": true}})")
                    .as_object(),
                false);
  s.change({"profile"}, false, [](json::object& d) {
    d["profile"] = json::object{{"name", "Ana"}};
    return true;
  });
  s.upsert("transactions", json::parse(R"({"id": "t", "amount": 10})"), false);
  s.upsert("categories", json::parse(R"({"id": "mine", "name": "Minha"})"), false);
  auto replacements = s.replacementCount();
  s.resetAll();
  const json::value& d = s.data();
  EXPECT_EQ(s.replacementCount(), replacements + 1);
  EXPECT_TRUE(json::getArray(d, "transactions").empty());
  EXPECT_EQ(json::getArray(d, "categories").size(), 35u);
  EXPECT_EQ(json::getString(settings(), "pinHash"), "h");
  EXPECT_EQ(json::getString(settings(), "theme"), "dark");
  EXPECT_EQ(json::getString(json::getObject(d, "profile"), "name"), "Ana");
  EXPECT_EQ(json::stringify(settings().at("github")), R"({"repo":"ana/dados","auto":false})");
  EXPECT_EQ(json::stringify(settings().at("openFinance")), R"({"autoSync":false})");
}

TEST_F(StoreTest, ReplaceDataNormalisesAndKeepsUpdatedAt) {
  Store& s = open();
  s.replaceData(json::parse(R"({"updatedAt": "2020-01-01T00:00:00.000Z", "purchases": [{"id": "p", "paid": ["1", 2, null]}]})"));
  EXPECT_EQ(updatedAt(), "2020-01-01T00:00:00.000Z");
  EXPECT_EQ(json::stringify(json::getArray(s.data(), "purchases")), R"([{"id":"p","paid":[2]}])");
  EXPECT_EQ(s.replacementCount(), 1u);
  EXPECT_NE(stored()->find("2020-01-01T00:00:00.000Z"), std::string::npos);
}

TEST_F(StoreTest, UnreadableStoredDataLeavesTheStoreReadOnlyAndTheTextUntouched) {
  const char* corrupt[] = {
      "not json {",
      R"({"state": {"data": 5}, "version": 0})",
      R"({"state": {}, "version": 0})",
      R"({"state": {"data": {"version": 1}}, "version": 2})",
      R"({"state": {"data": {"version": 1}}})",
  };
  for (const char* text : corrupt) {
    sql(dir.path(), "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value)");
    sql(dir.path(), std::string("INSERT OR REPLACE INTO kv VALUES('lorva:data', '") + text + "')");
    Store& s = open();
    EXPECT_TRUE(s.hydrated()) << text;
    EXPECT_TRUE(s.hydrationError()) << text;
    EXPECT_TRUE(s.readOnly()) << text;
    EXPECT_THROW(s.upsert("goals", json::parse(R"({"id": "g"})"), false), UserError) << text;
    EXPECT_THROW(s.resetAll(), UserError) << text;
    EXPECT_EQ(stored(), std::string(text));
    EXPECT_EQ(counter->writes, 0);
  }
}

TEST_F(StoreTest, RawTextOfAFailedLoadIsOfferedUnlessItHoldsAPin) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"state": {"data": {"settings": {"theme": "dark"}}}, "version": 3})", true},
      {R"({"state": {"data": {"settings": {"pinHash" :  "abc"}}}, "version": 3})", false},
      {R"({"state": {"data": {"settings": {"pinHash": null}}}, "version": 3})", true},
      {"broken {\"pinHash\":\"x\"", false},
      {"broken", true},
      {R"({"state": {"data": {}}, "version": 0})", false},  // it loaded: nothing to rescue
  };
  for (const auto& [text, offered] : cases) {
    sql(dir.path(), "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value)");
    sql(dir.path(), std::string("INSERT OR REPLACE INTO kv VALUES('lorva:data', '") + text + "')");
    Store& s = open();
    auto raw = s.rawStoredText();
    EXPECT_EQ(raw.has_value(), offered) << text;
    if (offered) {
      EXPECT_EQ(*raw, text);
    }
  }
}

TEST_F(StoreTest, AFailedWriteIsReportedEveryTimeAndRetriedAtTheNextChange) {
  Store& s = open();
  s.upsert("goals", json::parse(R"({"id": "g1"})"), false);
  sql(dir.path(), "DROP TABLE kv");  // the next writes fail inside SQLite itself
  seen.clear();
  s.upsert("goals", json::parse(R"({"id": "g2"})"), false);
  s.upsert("goals", json::parse(R"({"id": "g2"})"), false);
  auto errors = std::count_if(seen.begin(), seen.end(), [](auto& e) { return e.name == "save-error"; });
  EXPECT_EQ(errors, 2);
  sql(dir.path(), "CREATE TABLE kv(key TEXT PRIMARY KEY, value)");
  s.upsert("goals", json::parse(R"({"id": "g2"})"), true);  // same document: written again all the same
  ASSERT_TRUE(stored());
  EXPECT_NE(stored()->find("\"g2\""), std::string::npos);
}

TEST_F(StoreTest, LockedFollowsThePin) {
  sql(dir.path(), "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value)");
  sql(dir.path(), R"(INSERT INTO kv VALUES('lorva:data', '{"state":{"data":{"settings":{"pinHash":"h"}}},"version":0}'))");
  Store& s = open();
  EXPECT_TRUE(s.locked());
  s.replaceData(json::parse("{}"));
  EXPECT_FALSE(s.locked());
}

}  // namespace
}  // namespace lorva
