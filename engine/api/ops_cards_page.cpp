// The cards page: its view model for a month (the viewed month when none is given), kept per store
// state like the other pages.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/views/view_cache.h"
#include "engine/api/views/view_cards.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {

void registerCardsPageOps(Registry& r) {
  r.add("view.cards", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = a.contains("month") && !a.at("month").is_null() ? argMonth(a, "month")
                        : e.store().month().empty()                     ? e.clock().currentMonth()
                                                                        : e.store().month();
    return views::cachedView(e, "cards|" + month, [&] {
      PlanScope scope(e);
      return views::cardsView(scope.monthPlan(), month);
    });
  });
}

}  // namespace lorva::api
