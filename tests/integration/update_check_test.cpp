// The update check against a fake update store on loopback, on the injected clock: the 6-hour rule and
// the forced check, failures that keep the last valid description, the snooze of the banner, what
// survives a restart, and nothing at all when the config names no store.
#include <gtest/gtest.h>

#include "engine/platform/database.h"
#include "engine/updates/update_check.h"
#include "tests/support/fake_http.h"
#include "tests/support/test_engine.h"

#include <mutex>

namespace lorva {
namespace {

using testing::FakeHttp;
using testing::TestEngine;

// The injected clock counts milliseconds, so one hour is 3,600,000 of them and the six-hour rule
// below is 21,600,000.
constexpr std::int64_t kHour = 60 * 60 * 1000;

// Builds the JSON text the store serves as a release description, with `minimum` at 0.1.0 unless
// given; the size of 5 × 1,048,576 + 1 = 5,242,881 bytes is the one the state later reports as "5
// MB".
std::string release(const char* version, const char* minimum = "0.1.0") {
  return json::stringify(json::object{{"version", version},
                                      {"minimum", minimum},
                                      {"url", "https://loja.example/lorva.tar.gz"},
                                      {"sha256", std::string(64, 'a')},
                                      {"size", 5 * 1048576 + 1},
                                      {"publishedAt", "2026-03-01"}});
}

// The store answers its current status and body at /stable/linux.json and keeps each request's
// Cache-Control header.
class FakeUpdateStore {
 public:
  // Changes what every later request is answered with; it locks because the handler reads the same
  // fields.
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  // Returns a copy taken under the lock, one entry per request made so far, so tests can compare
  // counts before and after a check to learn whether it reached the store.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string base() const { return http_.base(); }

 private:
  // Guards `status_`, `body_` and `requests_`, which both the test and the request handler touch.
  std::mutex mutex_;
  int status_ = 200;
  // Until `answer` is called, every request gets version 0.1.56, which the tests below expect from
  // their first check.
  std::string body_ = release("0.1.56");
  std::vector<std::string> requests_;
  // Declared after the fields its handler captures, so it is destroyed before them.
  FakeHttp http_{[this](httplib::Server& s) {
    s.Get("/stable/linux.json", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Records the header value, which is empty when the request sent none.
      requests_.push_back(req.get_header_value("Cache-Control"));
      res.status = status_;
      res.set_content(body_, "application/json");
    });
  }};
};

class UpdateCheck : public ::testing::Test {
 protected:
  json::value check(bool force) { return t.call("checkUpdate", json::object{{"force", force}}); }
  json::value state() { return t.call("updateState"); }
  // Returns the fixed text in the ternary when there is no manifest object, so a missing manifest
  // shows up as a failed comparison rather than a field read on a non-object.
  std::string version(const json::value& s) {
    const json::value* m = json::field(s, "manifest");
    return m && m->is_object() ? json::getString(*m, "version") : "(nenhuma)";
  }

  FakeUpdateStore store;
  // `store` is declared first, so it already serves when the engine is built with its address as
  // the update store.
  TestEngine t{json::object{{"updates", store.base()}}};
};

TEST_F(UpdateCheck, AtMostEverySixHoursUnlessForced) {
  struct Step {
    std::int64_t advanceMs;
    bool force, asks;
  };
  // Times add up: checks at 0, 1 h and 6 h − 1 ms; the forced one there asks and restarts the
  // count, then 6 h − 1 ms later nothing, and 1 ms after that, exactly 6 h, it asks again, so the
  // boundary counts as due.
  const Step steps[] = {
      {0, false, true},               // never checked
      {kHour, false, false},          // 1 h later
      {5 * kHour - 1, false, false},  // 1 ms before 6 h
      {0, true, true},                // forced: at once, and it restarts the 6 hours
      {6 * kHour - 1, false, false},
      {1, false, true},  // exactly 6 h
  };
  for (const auto& s : steps) {
    t.clock->advance(s.advanceMs);
    size_t before = store.requests().size();
    json::value answer = check(s.force);
    EXPECT_EQ(store.requests().size() > before, s.asks) << "at " << t.clock->nowMs();
    if (s.asks) {
      EXPECT_EQ(json::getNumber(answer, "checkedAt"), static_cast<double>(t.clock->nowMs()));
    }
  }
  // Every request, forced or not, must ask the store to bypass caches.
  for (const auto& header : store.requests()) EXPECT_EQ(header, "no-cache");
  json::value s = state();
  EXPECT_EQ(version(s), "0.1.56");
  // With the default minimum of 0.1.0 the update is optional; the snooze test raises the minimum
  // to 0.1.56 to make it mandatory.
  EXPECT_EQ(json::getString(s, "kind"), "optional");
  EXPECT_EQ(json::getString(s, "sizeText"), "5 MB");
  EXPECT_EQ(json::getString(s, "publishedText"), "01/03/2026");
  EXPECT_FALSE(json::getBool(s, "checking"));
}

// Only the first forced check succeeds (0.1.56 at `firstAt`); each failure after it must leave
// that description and that time in place.
TEST_F(UpdateCheck, FailuresKeepTheLastValidDescription) {
  check(true);
  std::int64_t firstAt = t.clock->nowMs();
  struct Failure {
    const char* what;
    int status;
    std::string body;
  };
  const Failure failures[] = {
      {"server error", 503, release("0.1.57")},
      {"invalid description (two-part version)", 200, release("0.2")},
      {"not JSON", 200, "<html>"},
      {"an empty answer", 200, ""},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    store.answer(f.status, f.body);
    // 7 h is past the six hours from `firstAt`, and a failed unforced check does not restart the
    // count, so each round asks the store again.
    t.clock->advance(7 * kHour);
    json::value s = check(false);
    EXPECT_TRUE(json::getBool(s, "checkFailed"));
    EXPECT_EQ(version(s), "0.1.56");
    EXPECT_EQ(json::getNumber(s, "checkedAt"), static_cast<double>(firstAt)) << "an unforced failure is no check";
  }
  // A forced check that fails still records its time, unlike the unforced failures above.
  json::value forced = check(true);
  EXPECT_TRUE(json::getBool(forced, "checkFailed"));
  EXPECT_EQ(json::getNumber(forced, "checkedAt"), static_cast<double>(t.clock->nowMs()));
  size_t before = store.requests().size();
  // One hour after a forced failure: no request, because that failure restarted the six hours.
  t.clock->advance(kHour);
  check(false);
  EXPECT_EQ(store.requests().size(), before) << "a forced failure counts for the 6 hours";

  store.answer(200, release("0.1.57"));
  json::value ok = check(true);
  EXPECT_FALSE(json::getBool(ok, "checkFailed"));
  EXPECT_EQ(version(ok), "0.1.57");
}

// The banner is hidden until exactly `kSnoozeMs` has passed: at `kSnoozeMs − 1` it stays hidden,
// and 1 ms later it shows.
TEST_F(UpdateCheck, SnoozeHidesTheBannerOfThatVersionForThreeDays) {
  EXPECT_TRUE(json::getBool(check(true), "banner"));
  EXPECT_FALSE(json::getBool(t.call("snoozeUpdate"), "banner"));
  t.clock->advance(updates::kSnoozeMs - 1);
  EXPECT_FALSE(json::getBool(state(), "banner"));
  t.clock->advance(1);
  EXPECT_TRUE(json::getBool(state(), "banner")) << "3 days passed";

  // The snooze belongs to the version snoozed, so a newer release shows the banner at once.
  t.call("snoozeUpdate");
  store.answer(200, release("0.1.57"));
  EXPECT_TRUE(json::getBool(check(true), "banner")) << "a newer version shows at once";

  store.answer(200, release("0.2.0", "0.1.56"));
  json::value mandatory = check(true);
  EXPECT_EQ(json::getString(mandatory, "kind"), "mandatory");
  EXPECT_FALSE(json::getBool(mandatory, "banner")) << "a mandatory update has the gate, not this banner";
}

// A mandatory description checked before the restart must come back with the same kind and time,
// and with no failure flag.
TEST_F(UpdateCheck, StateSurvivesARestartAndBadStoredContentIsIgnored) {
  store.answer(200, release("0.2.0", "0.1.56"));
  check(true);
  std::int64_t at = t.clock->nowMs();
  t.restart();
  json::value s = state();
  EXPECT_EQ(version(s), "0.2.0");
  EXPECT_EQ(json::getString(s, "kind"), "mandatory");
  EXPECT_EQ(json::getNumber(s, "checkedAt"), static_cast<double>(at));
  EXPECT_FALSE(json::getBool(s, "checkFailed"));

  // Three bad stored values: text that is not JSON, an object whose `at` is text, and an array;
  // each must read as no update and no check time.
  for (const char* stored : {"{oops", R"({"at":"ontem","manifest":{"version":"9.9.9"}})", "[]"}) {
    SCOPED_TRACE(stored);
    // Puts the bad text under the key the update state is read from, then reads the state again.
    t.engine->onStore([&] { t.engine->database()->writeLocal("lorva:update", stored); });
    json::value bad = state();
    EXPECT_EQ(json::getString(bad, "kind"), "none");
    EXPECT_TRUE(json::field(bad, "checkedAt")->is_null());
  }
}

TEST(UpdateCheckOff, NoStoreMeansNoFeatureAndNoRequest) {
  FakeUpdateStore store;
  for (const char* updates : {"<none>", ""}) {
    TestEngine t(json::object{{"github", store.base()}, {"updates", updates}});
    json::value s = t.call("checkUpdate", json::object{{"force", true}});
    EXPECT_FALSE(json::getBool(s, "enabled"));
    EXPECT_EQ(json::getString(s, "kind"), "none");
    EXPECT_TRUE(store.requests().empty());
  }
}

}  // namespace
}  // namespace lorva
