#include "engine/api/orphan_sweep_job.h"

#include "engine/api/orphan_sweep.h"
#include "engine/runtime/engine.h"

namespace lorva::api {

OrphanSweepJob::OrphanSweepJob(Engine& engine) : engine_(engine), scheduler_(engine.clock()) {}

void OrphanSweepJob::onLoaded() {
  scheduler_.after(kAfterLoadMs, [this] { look(); });
}

void OrphanSweepJob::look() {
  OrphanSweep swept = engine_.onStore([this] { return sweepOrphanBlobs(engine_, kSweepGraceMs); });
  // The orphans seen now may go once their grace has passed: look again then. (A storage failure ends
  // the looks until the next load.)
  if (swept.waiting > 0) scheduler_.after(kSweepGraceMs, [this] { look(); });
}

}  // namespace lorva::api
