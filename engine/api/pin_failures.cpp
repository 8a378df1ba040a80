/*
 * Counts wrong PINs and keeps a time until which the lock waits, stored as JSON text under one
 * key, either in the database's local table or, with no database, in a process-wide string. Each
 * failure reads the record, adds one, works out the wait from the new count and writes it back.
 * The seconds it reports are then read again from what was stored, the same way pinWaitSeconds
 * reads them.
 */
#include "engine/api/pin_failures.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/platform/database.h"
#include "engine/runtime/engine.h"

namespace lorva::api {
namespace {

constexpr const char* kKey = "lorva:pin-fails";

struct Record {
  int count = 0;
  std::int64_t until = 0;
};

// Without a database (a document file), the record lives as long as the process.
std::optional<std::string>& memory() {
  // A function-local static, so it is created on first use and shared by every engine without a
  // database in the process.
  static std::optional<std::string> text;
  return text;
}

Record read(Engine& engine) {
  std::optional<std::string> text;
  if (Database* db = engine.database()) text = db->readLocal(kKey);
  else text = memory();
  if (!text) return {};
  try {
    json::value v = json::parse(*text);
    double count = json::getNumber(v, "count"), until = json::getNumber(v, "until");
    // Negative or implausibly large values are treated like unparsable text: as no failures at
    // all.
    if (count < 0 || count > 1e6 || until < 0) return {};
    return {static_cast<int>(count), static_cast<std::int64_t>(until)};
  } catch (const std::exception&) {
    return {};
  }
}

void write(Engine& engine, const Record& r) {
  std::string text = json::stringify(json::object{{"count", r.count}, {"until", r.until}});
  if (Database* db = engine.database()) db->writeLocal(kKey, text);
  else memory() = text;
}

}  // namespace

std::int64_t pinWaitMs(int count) {
  if (count < 3) return 0;
  constexpr std::int64_t kMax = 15 * 60 * 1000;
  // At most 10 doublings keeps the shift in range. For counts 3, 4 and 5 the waits are 30000,
  // 60000 and 120000 ms; count 7 gives 480000 ms, and from count 8 (960000 ms) the wait is held at
  // 900000.
  int doublings = std::min(count - 3, 10);
  return std::min<std::int64_t>(30000LL << doublings, kMax);
}

int recordPinFailure(Engine& engine) {
  Record r = read(engine);
  ++r.count;
  std::int64_t wait = pinWaitMs(r.count);
  // Below three failures, the until time goes back to 0, so there is no wait.
  r.until = wait > 0 ? engine.clock().nowMs() + wait : 0;
  write(engine, r);
  // The wait is read back from the stored record rather than taken from `wait`, so the answer
  // matches what pinWaitSeconds reports afterwards.
  return pinWaitSeconds(engine);
}

void clearPinFailures(Engine& engine) {
  if (Database* db = engine.database()) db->removeLocal(kKey);
  else memory().reset();
}

int pinWaitSeconds(Engine& engine) {
  Record r = read(engine);
  std::int64_t left = r.until - engine.clock().nowMs();
  // Rounds up to whole seconds: 1001 ms left gives 2 and 1000 ms gives 1, and an until time of 0,
  // or one already past, gives 0.
  return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

}  // namespace lorva::api
