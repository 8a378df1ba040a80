#include "engine/reconcile/reconcile_job.h"

#include "engine/runtime/engine.h"
#include "engine/runtime/events.h"
#include "engine/runtime/store.h"

namespace lorva {
namespace {

bool touchesLinkedRecords(const json::value& data) {
  for (const json::value& c : json::getArray(data, "collections"))
    if (c.is_string())
      for (const char* watched : {"transactions", "bills", "purchases", "incomes"})
        if (c.get_string() == watched) return true;
  return false;
}

}  // namespace

ReconcileJob::ReconcileJob(Engine& engine) : engine_(engine) {}

ReconcileJob::~ReconcileJob() {
  if (started_) engine_.events().unsubscribe(subscription_);
}

void ReconcileJob::start() {
  if (started_.exchange(true)) return;
  // Called on the store thread inside the change that was just stored: only note and queue.
  subscription_ = engine_.events().subscribe([this](const Event& event) {
    if (event.name != "changed" || !touchesLinkedRecords(event.data)) return;
    // A change from elsewhere lets the pass run its rounds again.
    if (static_cast<std::uint64_t>(json::getNumber(event.data, "rev")) != ownRevision_) ownRounds_ = 0;
    queue();
  });
  queue();
}

void ReconcileJob::queue() {
  if (queued_.exchange(true)) return;
  worker_.post([this] { runQueued(); });
}

void ReconcileJob::runQueued() {
  queued_ = false;
  if (ownRounds_ >= kMaxOwnRounds) return;
  try {
    if (runOffStore()) ++ownRounds_;
  } catch (const std::exception&) {
    // A read-only or failing store: the pass tries again after the next change.
  }
}

ReconcileCounts ReconcileJob::runNow() {
  return engine_.onStore([this] {
    Store& store = engine_.store();
    ReconcileCounts counts;
    if (store.readOnly() || !store.hydrated()) return counts;
    json::value work = store.data();  // a copy: nothing reaches the document unless the pass changed it
    counts = reconcileDocument(work, engine_.clock().todayIso());
    if (counts.changed) storeAndAnnounce(counts, work);
    return counts;
  });
}

bool ReconcileJob::runOffStore() {
  struct Snapshot {
    json::value document;
    std::uint64_t revision = 0;
    std::string today;
    bool usable = false;
  };
  Snapshot snapshot = engine_.onStore([this] {
    Store& store = engine_.store();
    Snapshot s;
    if (store.readOnly() || !store.hydrated()) return s;
    s = {store.data(), store.revision(), engine_.clock().todayIso(), true};
    return s;
  });
  if (!snapshot.usable) return false;
  // On a large household the pass takes long: it works on the copy here, so the person's operations
  // never wait for it.
  ReconcileCounts counts = reconcileDocument(snapshot.document, snapshot.today);
  if (!counts.changed) return false;
  bool stored = engine_.onStore([&] {
    Store& store = engine_.store();
    // Decided on a document that has moved on since: never written over it.
    if (store.readOnly() || store.revision() != snapshot.revision) return false;
    storeAndAnnounce(counts, snapshot.document);
    return true;
  });
  // A change that reached no linked record queued no pass of its own: run again on what is there now.
  if (!stored) queue();
  return stored;
}

void ReconcileJob::storeAndAnnounce(const ReconcileCounts& counts, json::value& work) {
  Store& store = engine_.store();
  store.change(counts.members, true, [&](json::object& doc) {
    for (const std::string& m : counts.members) doc[m] = std::move(work.get_object()[m]);
    return true;
  });
  ownRevision_ = store.revision();
  for (std::string& text : reconcileNotices(counts))
    engine_.events().emit({"toast", json::object{{"text", std::move(text)}, {"tone", "info"}}});
}

void ReconcileJob::waitIdle() {
  // A pass that writes queues the next before it ends, so an empty round with nothing queued after it
  // means every pass has run.
  do worker_.run([] {});
  while (queued_);
}

}  // namespace lorva
