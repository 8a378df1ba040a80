/*
 * Registers the "reconcile" operation: it runs the engine's ReconcileJob component once on demand
 * and answers that pass's counts together with the notice texts that reconcileNotices derives from
 * them.
 */
#include "engine/api/op_groups.h"
#include "engine/reconcile/reconcile_job.h"
#include "engine/runtime/engine.h"

namespace lorva::api {

void registerReconcileOps(Registry& r) {
  // One pass now (the background job runs it by itself after changes): its counts and notices.
  r.add("reconcile", {}, [](Engine& e, const json::object&) {
    ReconcileCounts c = e.component<ReconcileJob>().runNow();
    json::array notices;
    for (std::string& text : reconcileNotices(c)) notices.emplace_back(std::move(text));
    // Each count of the pass goes into an answer field of the same name, next to the notices.
    return json::value(json::object{{"linked", c.linked},
                                    {"cardPayments", c.cardPayments},
                                    {"reserves", c.reserves},
                                    {"incomes", c.incomes},
                                    {"reversals", c.reversals},
                                    {"transfers", c.transfers},
                                    {"changed", c.changed},
                                    {"notices", std::move(notices)}});
  });
}

}  // namespace lorva::api
