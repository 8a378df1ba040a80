#include "engine/sync/scheduler.h"

#include "engine/core/errors.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/events.h"
#include "engine/runtime/store.h"
#include "engine/sync/compare.h"
#include "engine/sync/storage.h"
#include "engine/sync/sync_engine.h"

#include <algorithm>
#include <chrono>

namespace lorva::sync {
namespace {

constexpr std::int64_t kStampDelay = 15000, kSilentDelay = 60000, kFocusGap = 60000;
constexpr std::int64_t kRetryBase = 60000, kRetryMax = 30 * 60000;

bool touchesRecords(const json::value& data) {
  static const char* watched[] = {"transactions", "institutions", "bills", "purchases",
                                  "incomes",      "investments",  "debts"};
  for (const auto& c : json::getArray(data, "collections"))
    for (const char* w : watched)
      if (c.is_string() && c.get_string() == w) return true;
  return false;
}

}  // namespace

SyncScheduler::SyncScheduler(Engine& engine) : engine_(engine) {
  // Runs on the store thread, inside the change: read what is needed and return at once.
  subscription_ = engine_.events().subscribe([this](const Event& event) {
    if (event.name != "changed") return;
    // No fingerprint here: it would hold the store thread; the run checks it on a copy.
    bool records = touchesRecords(event.data);
    onChanged(json::getString(engine_.store().data(), "updatedAt"), records, records);
  });
}

SyncScheduler::~SyncScheduler() {
  engine_.events().unsubscribe(subscription_);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SyncScheduler::onChanged(const std::string& updatedAt, bool records, bool silentPending) {
  std::lock_guard lock(mutex_);
  std::int64_t now = engine_.clock().nowMs();
  if (updatedAt != lastStampSeen_) {
    lastStampSeen_ = updatedAt;
    if (updatedAt != lastSynced_) stampDue_ = now + kStampDelay;  // a newer change restarts the wait
  } else if (records && silentPending && !stampDue_) {
    silentDue_ = now + kSilentDelay;
  }
  wake_.notify_all();
}

void SyncScheduler::request(std::int64_t due) {
  std::lock_guard lock(mutex_);
  if (running_) again_ = true;
  else nowDue_ = due;
  wake_.notify_all();
}

void SyncScheduler::onLoaded() { request(engine_.clock().nowMs()); }

void SyncScheduler::onFocus() {
  std::int64_t now = engine_.clock().nowMs();
  {
    std::lock_guard lock(mutex_);
    if (lastStarted_ >= 0 && now - lastStarted_ <= kFocusGap) return;
  }
  request(now);
}

std::optional<std::int64_t> SyncScheduler::nextDue() {
  std::lock_guard lock(mutex_);
  std::optional<std::int64_t> due;
  for (const auto& d : {stampDue_, silentDue_, retryDue_, nowDue_})
    if (d && (!due || *d < *due)) due = d;
  return due;
}

int SyncScheduler::failures() {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool SyncScheduler::autoOn() {
  return engine_.onStore([&] {
    const Store& store = engine_.store();
    if (!store.hydrated() || store.hydrationError()) return false;  // nothing may be sent or received
    const json::value* github = json::field(json::getObject(store.data(), "settings"), "github");
    return github && json::isTrue(*github, "auto");
  });
}

std::optional<std::string> SyncScheduler::runDue() {
  std::int64_t now = engine_.clock().nowMs();
  bool onlySilent = false;
  {
    std::lock_guard lock(mutex_);
    auto due = std::min({stampDue_.value_or(INT64_MAX), silentDue_.value_or(INT64_MAX), retryDue_.value_or(INT64_MAX),
                         nowDue_.value_or(INT64_MAX)});
    if (running_ || due == INT64_MAX || due > now) return std::nullopt;
    onlySilent = silentDue_ && *silentDue_ <= now && !(stampDue_ && *stampDue_ <= now) &&
                 !(retryDue_ && *retryDue_ <= now) && !(nowDue_ && *nowDue_ <= now);
    stampDue_.reset(), silentDue_.reset(), retryDue_.reset(), nowDue_.reset();
    running_ = true;
    lastStarted_ = now;
  }
  std::string outcome;
  std::optional<std::string> toast;
  bool configured = false;
  try {
    configured = autoOn() && resolveTarget(engine_).has_value();
  } catch (const std::exception&) {
    // A data folder that fails cannot be synchronised; the run ends as "off" and frees the scheduler.
  }
  auto copy = [&] { return engine_.onStore([&] { return engine_.store().data(); }); };
  if (!configured) {
    outcome = "off";
  } else if (onlySilent && !changedSinceSync(copy())) {
    outcome = "unchanged";  // the silent changes were undone or already uploaded
  } else {
    try {
      outcome = syncNow(engine_);
    } catch (const std::exception& e) {
      outcome = "error";
      std::string message = e.what();
      if (message.empty()) message = "erro desconhecido";
      std::lock_guard lock(mutex_);
      ++failures_;
      retryDue_ = engine_.clock().nowMs() + std::min(kRetryMax, kRetryBase << std::min(failures_ - 1, 10));
      if (message != lastError_) toast = "A sincronização automática falhou. " + message;
      lastError_ = message;
    }
  }
  if (outcome != "error" && outcome != "off" && outcome != "unchanged") {
    json::value doc = copy();
    auto state = std::pair{outcome == "conflict" ? json::getString(doc, "updatedAt") : syncBaseOf(doc),
                           std::pair{json::getString(doc, "updatedAt"), changedSinceSync(doc)}};
    std::lock_guard lock(mutex_);
    lastSynced_ = state.first;
    failures_ = 0;
    lastError_.clear();
    // Changes the run itself made (the applied download, the recorded state) need no new run.
    if (state.second.first == lastSynced_) stampDue_.reset();
    if (!state.second.second) silentDue_.reset();
    if (outcome == "conflict") {
      std::string kind = engine_.onStore([&] { return storageKind(engine_.store().data()); });
      toast = "Este aparelho e a nuvem mudaram desde a última sincronização. Escolha qual manter em " +
              std::string(kind == "lorva" ? "Conta e armazenamento › Sincronizar agora" : "Backup e sincronização") +
              ".";
    }
  }
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    if (again_) {
      again_ = false;
      nowDue_ = engine_.clock().nowMs();
    }
  }
  if (toast && outcome == "error" && engine_.onStore([&] { return engine_.store().locked(); })) {
    std::lock_guard lock(mutex_);
    heldToast_ = toast;  // not over the PIN screen: shown once unlocked
    toast.reset();
  }
  if (toast) engine_.events().emit({"toast", json::object{{"kind", "error"}, {"text", *toast}}});
  return outcome;
}

void SyncScheduler::onUnlocked() {
  std::optional<std::string> toast;
  {
    std::lock_guard lock(mutex_);
    toast.swap(heldToast_);
  }
  if (toast) engine_.events().emit({"toast", json::object{{"kind", "error"}, {"text", *toast}}});
}

void SyncScheduler::start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // Wake at least once a second: the clock may be a test clock that real time does not move.
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (stopping_) break;
      lock.unlock();
      try {
        runDue();
      } catch (const std::exception&) {
        // A run that could not even start (the data folder failing) is tried again at the next wake.
      }
      lock.lock();
    }
  });
}

}  // namespace lorva::sync
