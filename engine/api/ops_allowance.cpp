// Operations of the daily allowance and category limits: argument checks, then engine/plan's functions
// on the engine's document and today. An `allowance` argument is an allowance as dailyAllowance
// returns it; a `shortfall` one as shortfall returns it.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/plan/allowance.h"
#include "engine/plan/card_limits.h"
#include "engine/plan/purchase_simulation.h"
#include "engine/plan/routine.h"
#include "engine/runtime/engine.h"

namespace lorva::api {

// Every plan-reading operation builds its PlanScope only after its arguments are read and checked.
// allowanceState, allowanceMessage and limitGroups work from their arguments alone and leave the
// engine unused; shortfallText uses only the engine's clock.
void registerAllowanceOps(Registry& r) {
  r.add("unmatchedScheduled", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    json::array out;
    // Each id that unmatchedScheduled returns becomes a JSON string, in the order given.
    for (const std::string& id : unmatchedScheduled(scope.monthPlan())) out.emplace_back(id);
    return out;
  });
  r.add("withScheduledCounted", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    return withScheduledCounted(scope.monthPlan());
  });
  r.add("dailyAllowance", {"day"}, [](Engine& e, const json::object& a) -> json::value {
    std::optional<std::string> day;
    // A day is validated only when text is given; otherwise an empty optional goes to
    // dailyAllowance, which decides what an absent day means.
    if (optText(a, "day")) day = argDate(a, "day");
    PlanScope scope(e);
    std::optional<Allowance> allowance = dailyAllowance(scope.monthPlan(), day);
    // When dailyAllowance produces no allowance, the answer is JSON null rather than an error.
    return allowance ? toJson(*allowance) : json::value(nullptr);
  });
  r.add("allowanceState", {"allowance"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(allowanceState(allowanceFromJson(argObject(a, "allowance"))));
  });
  r.add("allowanceMessage", {"allowance", "short"}, [](Engine&, const json::object& a) -> json::value {
    return toJson(allowanceMessage(allowanceFromJson(argObject(a, "allowance")), optBool(a, "short", false)));
  });
  r.add("shortfallText", {"shortfall"}, [](Engine& e, const json::object& a) -> json::value {
    json::value given = argObject(a, "shortfall");
    // The bare shortfall is wrapped as the `gap` member of an otherwise empty allowance, so
    // allowanceFromJson parses it by the same rules it applies to an allowance's gap.
    Allowance carrier = allowanceFromJson(json::object{{"gap", given}});
    Segments parts = shortfallText(*carrier.gap, e.clock().todayIso());
    // Both the joined text and the segments it came from are returned, so the face can show plain
    // text or style each part.
    return json::object{{"text", segmentsText(parts)}, {"parts", parts}};
  });
  r.add("categoryLimitStatus", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    PlanScope scope(e);
    json::array out;
    for (const CategoryLimit& c : categoryLimitStatus(scope.monthPlan(), month)) out.push_back(toJson(c));
    return out;
  });
  r.add("routineSpending", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    PlanScope scope(e);
    return routineSpending(scope.monthPlan(), month);
  });
  r.add("routineAverage", {"month", "reference"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    // Without a `reference`, the month is its own reference; a given reference must pass the same
    // month check.
    std::string reference = optText(a, "reference") ? argMonth(a, "reference") : month;
    PlanScope scope(e);
    return toJson(routineAverage(scope.monthPlan(), month, reference));
  });
  r.add("monthOutlook", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    PlanScope scope(e);
    return toJson(monthOutlook(scope.monthPlan(), month));
  });
  r.add("cashMonthResult", {"month", "withSpending"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    // Spending is counted unless `withSpending` is explicitly false.
    bool withSpending = optBool(a, "withSpending", true);
    PlanScope scope(e);
    std::optional<double> result = cashMonthResult(scope.monthPlan(), month, withSpending);
    // A month with no result answers null, not zero.
    return result ? json::value(*result) : json::value(nullptr);
  });
  r.add("limitGroups", {"cards"}, [](Engine&, const json::object& a) -> json::value {
    json::array out;
    for (const LimitGroup& g : limitGroups(argArray(a, "cards"))) out.push_back(toJson(g));
    return out;
  });
  r.add("cardAvailableLimit", {"card", "month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    // This form of the scope also reads the `card` argument, which scope.card() then supplies to
    // cardAvailableLimit.
    PlanScope scope(e, a, "card");
    std::optional<double> available = cardAvailableLimit(scope.monthPlan(), scope.card(), month);
    return available ? json::value(*available) : json::value(nullptr);
  });
  r.add("simulatePurchase", {"input"}, [](Engine& e, const json::object& a) -> json::value {
    const json::object& given = argObject(a, "input");
    PurchaseInput in;
    // Defaults of an absent field: no date unless one is given and valid, count 1, total 0, empty
    // name, spending counted; cardId and installment stay empty optionals.
    if (optText(given, "date")) in.date = argDate(given, "date");
    in.count = optNumber(given, "count").value_or(1);
    in.cardId = optText(given, "cardId");
    in.installment = optNumber(given, "installment");
    in.total = optNumber(given, "total").value_or(0);
    in.name = optText(given, "name").value_or("");
    in.withSpending = optBool(given, "withSpending", true);
    // The scope is built only after every input field is read, so a malformed input fails before
    // any plan work.
    PlanScope scope(e);
    return simulatePurchase(scope.monthPlan(), in);
  });
}

}  // namespace lorva::api
