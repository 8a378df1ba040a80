/*
 * Decides when to fetch the release description and reports the resulting update state.
 * `checkForUpdate` fetches at most once per `kCheckEveryMs` unless forced, and stores a good
 * description with its time in the database's local storage. The process-only `Checker` prevents
 * overlapping checks and remembers failures. `updateState` combines the stored description, the
 * snooze record and the Checker into the object every entry point returns.
 */
#include "engine/updates/update_check.h"

#include "engine/core/dates.h"
#include "engine/platform/clock.h"
#include "engine/platform/config.h"
#include "engine/platform/database.h"
#include "engine/platform/http.h"
#include "engine/runtime/engine.h"
#include "engine/sync/service.h"
#include "engine/updates/release.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace lorva::updates {
namespace {

constexpr const char* kUpdateKey = "lorva:update";
constexpr const char* kSnoozeKey = "lorva:update-snooze";
// A description is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

// What lives only as long as the process: whether a check runs, whether the last one failed, and the
// time of a forced check that failed (it counts for the 6-hour rule without being stored).
struct Checker {
  // `mutex` guards `failed` and `failedForcedAt`. `checking` is atomic so `checkForUpdate` can
  // claim it without the lock.
  explicit Checker(Engine&) {}
  std::atomic<bool> checking{false};
  std::mutex mutex;
  bool failed = false;
  std::optional<std::int64_t> failedForcedAt;
};

// `snoozedUntil` stays 0 when nothing is stored, so the `now < snoozedUntil` test fails and
// nothing counts as snoozed.
struct Stored {
  std::optional<std::int64_t> at;
  std::optional<json::object> manifest;
  std::string snoozedVersion;
  std::int64_t snoozedUntil = 0;
};

// No database, no stored text or unparsable text all give nothing.
std::optional<json::value> readLocalJson(Engine& engine, const char* key) {
  Database* db = engine.database();
  auto text = db ? db->readLocal(key) : std::nullopt;
  return text ? json::tryParse(*text) : std::nullopt;
}

// Unreadable or hand-edited content counts as never checked; a stored manifest is validated again.
Stored readStored(Engine& engine) {
  return engine.onStore([&] {
    Stored s;
    if (auto v = readLocalJson(engine, kUpdateKey); v && v->is_object()) {
      // The time must be a finite number. The manifest is run through `readRelease` again, and an
      // invalid one is dropped, leaving no manifest.
      const json::value* at = json::field(*v, "at");
      if (at && at->is_number() && std::isfinite(at->to_number<double>()))
        s.at = static_cast<std::int64_t>(at->to_number<double>());
      if (const json::value* m = json::field(*v, "manifest")) s.manifest = readRelease(*m);
    }
    if (auto v = readLocalJson(engine, kSnoozeKey); v && v->is_object()) {
      s.snoozedVersion = json::getString(*v, "version");
      s.snoozedUntil = static_cast<std::int64_t>(json::getNumber(*v, "until"));
    }
    return s;
  });
}

void writeLocal(Engine& engine, const char* key, const json::value& value) {
  engine.onStore([&] {
    if (Database* db = engine.database()) db->writeLocal(key, json::stringify(value));
  });
}

// The later of the stored check time and a failed forced check. For example, stored 1000 and
// failed forced 5000 give 5000, so a failed forced check postpones the next automatic one just as
// a success would.
std::optional<std::int64_t> lastCheck(const Stored& s, Checker& checker) {
  std::lock_guard lock(checker.mutex);
  if (checker.failedForcedAt && (!s.at || *checker.failedForcedAt > *s.at)) return checker.failedForcedAt;
  return s.at;
}

// Rounds to whole mebibytes with a floor of 1. For example, 300000 bytes rounds to 0 and shows "1
// MB"; 5.6 MiB shows "6 MB".
std::string sizeText(double bytes) {
  return std::to_string(std::max<long long>(1, std::llround(bytes / 1048576))) + " MB";
}

// The description, or nothing on any failure.
std::optional<json::object> fetchRelease(Engine& engine) {
  HttpRequest request;
  // The address is the configured base, then the channel and platform, ending in ".json". The
  // 30-second timeout and the body cap bound the request.
  request.url = engine.config().updates + "/" + kChannel + "/" + kPlatform + ".json";
  request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
  request.timeoutMs = 30000;
  request.maxBodyBytes = kMaxDescriptionBytes;
  try {
    HttpResponse response = sync::httpOf(engine).send(request);
    // A non-ok status, unparsable JSON, an invalid description or a NetworkError all give nothing;
    // other exceptions propagate.
    if (!response.ok()) return std::nullopt;
    auto body = json::tryParse(response.body);
    return body ? readRelease(*body) : std::nullopt;
  } catch (const NetworkError&) {
    return std::nullopt;
  }
}

}  // namespace

json::value updateState(Engine& engine) {
  bool enabled = !engine.config().updates.empty();
  Checker& checker = engine.component<Checker>();
  // When updates are disabled, nothing is read, so there is no manifest and the kind is "none".
  Stored s = enabled ? readStored(engine) : Stored{};
  std::int64_t now = engine.clock().nowMs();
  std::optional<std::int64_t> checkedAt = lastCheck(s, checker);
  bool failed;
  {
    std::lock_guard lock(checker.mutex);
    failed = checker.failed;
  }
  const json::object* manifest = s.manifest ? &*s.manifest : nullptr;
  std::string_view kind = updateKind(manifest, kCurrentVersion);
  // A snooze only covers the version it was made for, so a newer release shows its banner again.
  bool snoozed = manifest && s.snoozedVersion == json::getText(*manifest, "version") && now < s.snoozedUntil;
  std::string published = manifest ? std::string(json::getText(*manifest, "publishedAt")) : "";
  return json::object{
      {"enabled", enabled},
      {"platform", kPlatform},
      {"current", kCurrentVersion},
      {"manifest", manifest ? json::value(*manifest) : json::value(nullptr)},
      {"kind", kind},
      {"checkedAt", checkedAt ? json::value(*checkedAt) : json::value(nullptr)},
      {"checking", checker.checking.load()},
      {"checkFailed", failed},
      {"banner", kind == "optional" && !snoozed},
      {"sizeText", manifest ? sizeText(json::getNumber(*manifest, "size")) : ""},
      {"publishedText", isDateText(published) ? formatDate(published) : ""},
  };
}

json::value checkForUpdate(Engine& engine, bool force) {
  if (engine.config().updates.empty()) return updateState(engine);
  Checker& checker = engine.component<Checker>();
  // A concurrent call returns the current state, with `checking` true, instead of fetching too.
  if (checker.checking.exchange(true)) return updateState(engine);
  // Clears the flag on every exit, including the early returns and throws that follow.
  struct Done {  // also when the storage throws
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{checker.checking};

  std::int64_t now = engine.clock().nowMs();
  auto last = lastCheck(readStored(engine), checker);
  if (!force && last && now - *last < kCheckEveryMs) return updateState(engine);

  std::optional<json::object> release = fetchRelease(engine);
  {
    std::lock_guard lock(checker.mutex);
    // A success clears `failed`. A non-forced failure records no time, so the next automatic call
    // tries again.
    checker.failed = !release;
    if (!release && force) checker.failedForcedAt = now;
  }
  // A failed fetch leaves the previously stored manifest in place.
  if (release) writeLocal(engine, kUpdateKey, json::object{{"at", now}, {"manifest", *release}});
  checker.checking = false;  // before the answer, so that it does not say a check runs
  return updateState(engine);
}

json::value snoozeUpdate(Engine& engine) {
  // Without a stored manifest, there is nothing to snooze and no record is written.
  Stored s = readStored(engine);
  if (s.manifest)
    writeLocal(engine, kSnoozeKey,
               json::object{{"version", json::getText(*s.manifest, "version")},
                            {"until", engine.clock().nowMs() + kSnoozeMs}});
  return updateState(engine);
}

}  // namespace lorva::updates
