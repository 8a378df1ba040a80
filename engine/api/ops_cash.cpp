// Operations of account balances and the cash forecast: argument checks, then engine/plan's functions
// on the engine's document and today. `account` is the record or its id.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/plan/balances.h"
#include "engine/plan/cash_forecast.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// An account is looked up in the institutions collection, either as a record or as its id.
json::value accountArg(Engine& e, const json::object& a) { return argRecord(e, a, "account", "institutions"); }

// An empty optional becomes JSON null; otherwise the value goes through the toJson overload for T.
template <class T>
json::value orNull(const std::optional<T>& v) {
  return v ? toJson(*v) : json::value(nullptr);
}

using MonthFn = json::value (*)(MonthPlan&, const std::string&);

// Each month operation checks `month` first, then builds a plan scope and runs fn on that scope's
// month plan. Because fn is a plain function pointer, only lambdas without captures can be passed.
void addMonthOp(Registry& r, const char* name, MonthFn fn) {
  r.add(name, {"month"}, [fn](Engine& e, const json::object& a) -> json::value {
    std::string month = argMonth(a, "month");
    PlanScope scope(e);
    return fn(scope.monthPlan(), month);
  });
}

}  // namespace

void registerCashOps(Registry& r) {
  r.add("balanceIsFresh", {"account"}, [](Engine& e, const json::object& a) -> json::value {
    // This works on the raw document and today's date, without building a plan scope.
    return balanceIsFresh(e.store().data(), accountArg(e, a), e.clock().todayIso());
  });
  r.add("touchesAccount", {"method"}, [](Engine&, const json::object& a) -> json::value {
    // A missing method is passed on as an empty string instead of causing an error.
    return touchesAccount(optText(a, "method").value_or(""));
  });
  r.add("accountDayKeys", {"account", "date"}, [](Engine& e, const json::object& a) -> json::value {
    // The account and date are resolved before the scope is built, so invalid arguments fail
    // before any plan work.
    json::value account = accountArg(e, a);
    std::string date = argDate(a, "date");
    PlanScope scope(e);
    return accountDayKeys(scope.monthPlan(), account, date);
  });
  r.add("manualBalanceDelta", {"account"}, [](Engine& e, const json::object& a) -> json::value {
    json::value account = accountArg(e, a);
    PlanScope scope(e);
    return manualBalanceDelta(scope.monthPlan(), account);
  });
  r.add("accountBalance", {"account"}, [](Engine& e, const json::object& a) -> json::value {
    json::value account = accountArg(e, a);
    PlanScope scope(e);
    return orNull(accountBalance(scope.monthPlan(), account));
  });
  r.add("accountBalances", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    json::array out;
    for (const AccountBalance& b : accountBalances(scope.monthPlan())) out.push_back(toJson(b));
    return out;
  });
  r.add("cashTotal", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    return cashTotal(scope.monthPlan());
  });
  addMonthOp(r, "scheduledPayments",
             [](MonthPlan& p, const std::string& m) -> json::value { return toJson(scheduledPayments(p, m)); });
  addMonthOp(r, "outflowsDue",
             [](MonthPlan& p, const std::string& m) -> json::value { return toJson(outflowsDue(p, m)); });
  addMonthOp(r, "scheduledTotal",
             [](MonthPlan& p, const std::string& m) -> json::value { return scheduledTotal(p, m); });
  addMonthOp(r, "incomesToCome",
             [](MonthPlan& p, const std::string& m) -> json::value { return toJson(incomesToCome(p, m)); });
  addMonthOp(r, "cashForecast",
             [](MonthPlan& p, const std::string& m) -> json::value { return orNull(cashForecast(p, m)); });
  // A timeline that cannot be computed is answered as null, not as an empty list.
  addMonthOp(r, "cashTimeline", [](MonthPlan& p, const std::string& m) -> json::value {
    std::optional<std::vector<CashItem>> t = cashTimeline(p, m);
    return t ? json::value(toJson(*t)) : json::value(nullptr);
  });
  addMonthOp(r, "lowestPoint",
             [](MonthPlan& p, const std::string& m) -> json::value { return orNull(lowestPoint(p, m)); });
  addMonthOp(r, "shortfall", [](MonthPlan& p, const std::string& m) -> json::value { return orNull(shortfall(p, m)); });
}

}  // namespace lorva::api
