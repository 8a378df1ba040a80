// The orphan sweep: bytes a pending undo can still bring back are never deleted, and the background job
// looks 30 s after the load and again once what it found has waited out the grace, in virtual time.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/orphan_sweep.h"
#include "engine/api/orphan_sweep_job.h"
#include "engine/platform/database.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class OrphanSweep : public testing::EngineFixture {
 protected:
  OrphanSweep() : EngineFixture("2026-03-10") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use("{}");
  }
  // An attachment of bill b1 with its bytes.
  void attach(const std::string& id, const std::string& bytes) {
    engine_->database()->writeBlob(id, bytes);
    call("upsert", json::stringify(json::object{{"collection", "attachments"},
                                                {"record", json::object{{"id", id},
                                                                        {"owner", "bill:b1"},
                                                                        {"kind", "nota"},
                                                                        {"name", id + ".pdf"},
                                                                        {"type", "application/pdf"},
                                                                        {"size", bytes.size()}}}}));
  }
  bool stored(const std::string& id) { return engine_->database()->readBlob(id).has_value(); }
  int sweep() { return static_cast<int>(json::getNumber(call("sweepOrphanBlobs"), "deleted")); }
};

TEST_F(OrphanSweep, BytesAnUndoCanStillBringBackStayUntilTheUndoIsGone) {
  attach("a1", "%PDF nota");
  std::string token(json::getText(call("removeWithUndo", R"({"collection":"attachments","id":"a1"})"), "undo"));
  EXPECT_EQ(sweep(), 0);
  clock_->advance(api::kSweepGraceMs + 1000);  // a toast kept up past the grace
  EXPECT_EQ(sweep(), 0);
  call("undo", json::stringify(json::object{{"token", token}}));
  EXPECT_EQ(*engine_->database()->readBlob("a1"), "%PDF nota");

  // Once the undo is no longer offered the bytes are an ordinary orphan.
  token = json::getText(call("removeWithUndo", R"({"collection":"attachments","id":"a1"})"), "undo");
  call("releaseUndo", json::stringify(json::object{{"token", token}}));
  EXPECT_EQ(sweep(), 0);
  clock_->advance(api::kSweepGraceMs);
  EXPECT_EQ(sweep(), 1);
  EXPECT_FALSE(stored("a1"));
}

TEST_F(OrphanSweep, TheJobLooksAfterTheLoadAndAgainOnceTheGraceHasPassed) {
  attach("kept", "%PDF guardado");
  engine_->database()->writeBlob("early", "sem registro");
  std::int64_t loaded = clock_->nowMs();
  auto& job = engine_->component<api::OrphanSweepJob>();
  job.onLoaded();
  EXPECT_EQ(job.nextDue(), loaded + 30000);

  clock_->set(loaded + 29999);
  job.runDue();
  EXPECT_EQ(job.nextDue(), loaded + 30000);  // nothing looked yet

  clock_->set(loaded + 30000);
  job.runDue();  // "early" first seen
  EXPECT_TRUE(stored("early"));
  EXPECT_EQ(job.nextDue(), loaded + 30000 + api::kSweepGraceMs);

  clock_->set(loaded + 60000);
  engine_->database()->writeBlob("late", "também sem registro");  // between the two looks

  clock_->set(loaded + 90000);
  job.runDue();
  EXPECT_FALSE(stored("early"));
  EXPECT_TRUE(stored("late"));  // seen only now: it gets its own grace
  EXPECT_TRUE(stored("kept"));
  EXPECT_EQ(job.nextDue(), loaded + 90000 + api::kSweepGraceMs);

  clock_->set(loaded + 150000);
  job.runDue();
  EXPECT_FALSE(stored("late"));
  EXPECT_TRUE(stored("kept"));
  EXPECT_EQ(job.nextDue(), std::nullopt);  // nothing left waiting: no more looks
}

}  // namespace
}  // namespace lorva
