/*
 * Starts the sync scheduler, the reconciliation job and the orphan sweep, each fetched through
 * Engine::component, and forwards window focus to the scheduler.
 */
#include "engine/api/background_jobs.h"

#include "engine/api/orphan_sweep_job.h"
#include "engine/reconcile/reconcile_job.h"
#include "engine/runtime/engine.h"
#include "engine/sync/scheduler.h"

namespace lorva {

void startBackgroundJobs(Engine& engine) {
  auto& scheduler = engine.component<sync::SyncScheduler>();
  // The scheduler and the sweep are each started before their onLoaded is called.
  scheduler.start();
  scheduler.onLoaded();
  engine.component<ReconcileJob>().start();
  auto& sweep = engine.component<api::OrphanSweepJob>();
  sweep.start();
  sweep.onLoaded();
}

void windowFocused(Engine& engine) { engine.component<sync::SyncScheduler>().onFocus(); }

}  // namespace lorva
