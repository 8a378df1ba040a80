// The reconciliation pass as the engine's silent background job: once the document is loaded and after
// every stored change of transactions, bills, purchases or incomes, one pass runs on a copy of the
// document as it is then (off the store thread) and is stored only if the document has not moved on
// meanwhile; it writes (without stamping `updatedAt`) only when it changed something, and announces its
// notices as "toast" events, once. A pass that keeps changing its own output is stopped after a few
// rounds until the next change from elsewhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/platform/task_thread.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {

class Engine;

class ReconcileJob {
 public:
  // Rounds of the pass changing its own output before it stops.
  static constexpr int kMaxOwnRounds = 3;

  explicit ReconcileJob(Engine& engine);
  ~ReconcileJob();
  ReconcileJob(const ReconcileJob&) = delete;
  ReconcileJob& operator=(const ReconcileJob&) = delete;

  // Starts listening to changes and queues a first pass. Any thread; later calls do nothing.
  void start();
  // Runs one pass now on the current document, stores and announces what it changed. Store thread
  // (inside an operation) or any thread (then it waits for the store thread).
  ReconcileCounts runNow();
  // Waits until every pass queued so far (and those they queued) has run. Any thread but the store's.
  void waitIdle();

 private:
  void queue();
  void runQueued();
  // The queued pass: copies the document on the store thread, runs the pass on this job's thread and
  // stores its result only if the document did not change meanwhile. True when it stored something.
  bool runOffStore();
  // Store thread: writes the pass's members of `work` as one silent change and announces its notices.
  void storeAndAnnounce(const ReconcileCounts& counts, json::value& work);

  Engine& engine_;
  int subscription_ = 0;
  std::atomic<bool> started_{false}, queued_{false};
  std::atomic<int> ownRounds_{0};
  std::atomic<std::uint64_t> ownRevision_{0};  // the revision the pass's last write made
  TaskThread worker_;                          // last: stops first, so no queued pass outlives the members above
};

}  // namespace lorva
