// The view models as operations ("view.home" …) and the example household. Each view answers from the
// per-revision cache; parameters are checked before anything is computed.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/views/view_cache.h"
#include "engine/api/views/views.h"
#include "engine/core/example_document.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// A given month must pass argMonth. An absent or null month falls back to the month the fronts are
// viewing, and then to the clock's current month when the store holds none. This is the same rule
// as viewedMonthArg.
std::string viewedMonth(Engine& e, const json::object& a) {
  if (a.contains("month") && !a.at("month").is_null()) return argMonth(a, "month");
  return e.store().month().empty() ? e.clock().currentMonth() : e.store().month();
}

// An absent or null day means that no day is picked; any other value must pass argDate.
std::optional<std::string> pickedDay(const json::object& a) {
  if (!a.contains("day") || a.at("day").is_null()) return std::nullopt;
  return argDate(a, "day");
}

}  // namespace

void registerViewOps(Registry& r) {
  r.add("view.nav", {}, [](Engine& e, const json::object&) -> json::value {
    // view.nav takes no month argument, so its key carries the store's viewed month, and each
    // month viewed gets its own entry.
    return views::cachedView(e, "nav|" + e.store().month(), [&] {
      PlanScope scope(e);
      return views::navView(e, scope.monthPlan());
    });
  });
  r.add("view.more", {}, [](Engine& e, const json::object&) -> json::value {
    // The key has no month: one entry serves view.more whatever month is viewed.
    return views::cachedView(e, "more", [&] {
      PlanScope scope(e);
      return views::moreView(e, scope.monthPlan());
    });
  });
  r.add("view.home", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = viewedMonth(e, a);
    // The greeting follows the hour, so the cache key carries it.
    std::string hour = e.clock().nowIso().substr(11, 2);
    return views::cachedView(e, "home|" + month + "|" + hour, [&] {
      PlanScope scope(e);
      return views::homeView(e, scope.monthPlan(), month);
    });
  });
  // `paid`: list the paid payables too (the bills view).
  r.add("view.month", {"month", "day", "paid"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = viewedMonth(e, a);
    std::optional<std::string> day = pickedDay(a);
    bool paidRows = optBool(a, "paid", false);
    // The key spells out every parameter so that no two argument sets share an entry: month M with
    // no day and paid gives "month|M||paid", and without paid it gives "month|M|".
    return views::cachedView(e, "month|" + month + "|" + day.value_or("") + (paidRows ? "|paid" : ""), [&] {
      PlanScope scope(e);
      return views::monthView(scope.monthPlan(), month, day, paidRows);
    });
  });
  r.add("view.calendar", {"month", "day"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = viewedMonth(e, a);
    std::optional<std::string> day = pickedDay(a);
    // The calendar's own prefix keeps its entries apart from view.month's, even for the same month
    // and day.
    return views::cachedView(e, "calendar|" + month + "|" + day.value_or(""), [&] {
      PlanScope scope(e);
      return views::calendarView(scope.monthPlan(), month, day);
    });
  });
  // Not cached: each call builds the example household from the clock's current time and today.
  r.add("exampleDocument", {}, [](Engine& e, const json::object&) -> json::value {
    return exampleDocument(e.clock().nowIso(), e.clock().todayIso());
  });
}

}  // namespace lorva::api
