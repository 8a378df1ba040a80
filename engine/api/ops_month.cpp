// Operations of the month plan: argument checks, then the functions of engine/plan. Record arguments
// (`transaction`, `bill`) are the record or its id; `payable` is a payable as monthPayables answers it
// (its key is what counts for togglePayable); the document and today are the engine's.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/core/errors.h"
#include "engine/core/record_shape.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/card_invoices_payable.h"
#include "engine/plan/card_month.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/month_status.h"
#include "engine/plan/toggle_payable.h"
#include "engine/plan/validate_data.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Turns an optional string into a JSON string, or null when it is empty. Hints, link labels and
// refusal reasons use it.
json::value textOrNull(const std::optional<std::string>& s) { return s ? json::value(*s) : json::value(nullptr); }

// Today's ISO date from the engine's clock. Every time-dependent check in this file takes today
// from here, not from an argument.
std::string today(Engine& e) { return e.clock().todayIso(); }

// Only a plain object with a text "key" is accepted before payableFromJson runs, so a bare key
// string is refused here; togglePayable handles that form itself.
Payable payableArg(const json::object& a) {
  const json::value& v = argValue(a, "payable");
  if (!json::isPlainObject(v) || !json::hasText(v, "key"))
    throw UserError("O parâmetro \"payable\" deve ser uma conta do mês (com \"key\").", "payable");
  return payableFromJson(v);
}

// The caller's payables, or the month's own.
std::vector<Payable> payablesArg(PlanScope& scope, const json::object& a, const std::string& month) {
  // An absent or null `payables` falls back to the month plan's own payables for `month`.
  if (!a.contains("payables") || a.at("payables").is_null()) return scope.monthPlan().payables(month);
  std::vector<Payable> out;
  // The first element that is not a plain object throws, so a partly read list is never used.
  for (const json::value& v : argArray(a, "payables")) {
    if (!json::isPlainObject(v)) throw UserError("O parâmetro \"payables\" deve ser uma lista de contas.", "payables");
    out.push_back(payableFromJson(v));
  }
  return out;
}

}  // namespace

void registerMonthOps(Registry& r) {
  // The answer lists the store's transactions for the month, in the order monthTransactions yields
  // them.
  r.add("monthTransactions", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    json::array out;
    for (const json::object* tx : monthTransactions(e.store().data(), argMonth(a, "month"))) out.emplace_back(*tx);
    return out;
  });
  r.add("isNeutral", {"transaction"}, [](Engine& e, const json::object& a) -> json::value {
    // Looked up in the "transactions" collection.
    return isNeutral(argRecord(e, a, "transaction", "transactions"));
  });
  r.add("isFuturePending", {"transaction"}, [](Engine& e, const json::object& a) -> json::value {
    return isFuturePending(argRecord(e, a, "transaction", "transactions"), today(e));
  });
  r.add("isLiveLink", {"key"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    // liveLinks() gives a callable that answers, for one key, whether it is a live link in the
    // current plan.
    return scope.monthPlan().liveLinks()(argText(a, "key"));
  });
  r.add("countsAsExpense", {"transaction"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    // Needs the plan's live links and today as well as the transaction, so it builds a PlanScope
    // first.
    return countsAsExpense(argRecord(e, a, "transaction", "transactions"), scope.monthPlan().liveLinks(), today(e));
  });
  r.add("countsAsIncome", {"transaction"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return countsAsIncome(argRecord(e, a, "transaction", "transactions"), scope.monthPlan().liveLinks(), today(e));
  });
  r.add("priceFor", {"bill", "month"}, [](Engine& e, const json::object& a) -> json::value {
    return priceFor(argRecord(e, a, "bill", "bills"), argMonth(a, "month"));
  });
  r.add("billAmountFor", {"bill", "month"}, [](Engine& e, const json::object& a) -> json::value {
    return billAmountFor(argRecord(e, a, "bill", "bills"), argMonth(a, "month"));
  });
  r.add("loyaltyStatus", {"bill", "month"}, [](Engine& e, const json::object& a) -> json::value {
    // `month` is read only when the argument is present; only its absence falls back to the
    // clock's current month.
    std::string month = a.contains("month") ? argMonth(a, "month") : e.clock().currentMonth();
    std::optional<LoyaltyStatus> s = loyaltyStatus(argRecord(e, a, "bill", "bills"), month);
    // Answers null when loyaltyStatus has no status for this bill and month.
    return s ? toJson(*s) : json::value(nullptr);
  });
  r.add("monthPayables", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return toJson(scope.monthPlan().payables(argMonth(a, "month")));
  });
  r.add("groupCardInvoices", {"payables", "month"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    std::optional<std::string> month;
    // A null `month` is treated as an absent one.
    if (a.contains("month") && !a.at("month").is_null()) month = argMonth(a, "month");
    // With a month and no payables list, the plan's own grouping for that month is answered.
    if (month && (!a.contains("payables") || a.at("payables").is_null()))
      return toJson(scope.monthPlan().grouped(*month));
    std::vector<Payable> given;
    // Otherwise `payables` is read as an array, and each element goes straight to payableFromJson;
    // without a month, the list is required.
    for (const json::value& v : argArray(a, "payables")) given.push_back(payableFromJson(v));
    return toJson(groupCardInvoices(scope.monthPlan(), given, month));
  });
  r.add("effectiveAmount", {"payable"},
        [](Engine&, const json::object& a) -> json::value { return effectiveAmount(payableArg(a)); });
  r.add("reserveMatches", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    // The reserve-match ids are copied into a vector and sorted, so the answer comes back in a
    // fixed order.
    std::vector<std::string> ids(scope.monthPlan().reserveMatches().begin(), scope.monthPlan().reserveMatches().end());
    std::sort(ids.begin(), ids.end());
    json::array out;
    for (const std::string& id : ids) out.emplace_back(id);
    return out;
  });
  r.add("monthContributions", {"month", "payables"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    std::string month = argMonth(a, "month");
    return monthContributions(scope.monthPlan(), month, payablesArg(scope, a, month));
  });
  r.add("monthSummary", {"month", "payables"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    std::string month = argMonth(a, "month");
    // Without a given list, the plan's summary for the month is used. With one, the summary is
    // computed over the given payables.
    if (!a.contains("payables") || a.at("payables").is_null()) return toJson(scope.monthPlan().summary(month));
    return toJson(monthSummary(scope.monthPlan(), month, payablesArg(scope, a, month)));
  });
  r.add("payableHint", {"payable"}, [](Engine& e, const json::object& a) -> json::value {
    return textOrNull(payableHint(payableArg(a), today(e)));
  });
  r.add("isBankWatched", {"payable"},
        [](Engine& e, const json::object& a) -> json::value { return isBankWatched(e.store().data(), payableArg(a)); });
  r.add("awaitingBank", {"payable"}, [](Engine& e, const json::object& a) -> json::value {
    return awaitingBank(e.store().data(), payableArg(a), today(e));
  });
  r.add("togglePayable", {"payable", "month"}, [](Engine& e, const json::object& a) -> json::value {
    const json::value& v = argValue(a, "payable");
    // `payable` may be the bare key string or a payable object; for the object, only its key is
    // used.
    std::string key = v.is_string() ? std::string(v.get_string()) : payableArg(a).key;
    std::optional<std::string> month;
    if (a.contains("month") && !a.at("month").is_null()) month = argMonth(a, "month");
    // The toggle works on the store itself, not on a PlanScope. The answer carries whether
    // anything changed and the refusal reason, or null when there is none.
    ToggleResult result = togglePayable(e.store(), key, today(e), month);
    return json::object{{"changed", result.changed}, {"refused", textOrNull(result.refused)}};
  });
  r.add("dueAlerts", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    json::array out;
    for (const DueAlert& alert : dueAlerts(scope.monthPlan())) out.push_back(toJson(alert));
    return out;
  });
  r.add("openPayables", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return toJson(openPayables(scope.monthPlan(), argMonth(a, "month")));
  });
  r.add("leftToPay", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return leftToPay(scope.monthPlan(), argMonth(a, "month"));
  });
  r.add("linkLabel", {"key"}, [](Engine& e, const json::object& a) -> json::value {
    return textOrNull(linkLabel(e.store().data(), argText(a, "key")));
  });
  r.add("cardMonthSummary", {"cardId", "month"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return toJson(cardMonthSummary(scope.monthPlan(), argText(a, "cardId"), argMonth(a, "month")));
  });
  r.add("validateData", {"document"}, [](Engine& e, const json::object& a) -> json::value {
    // A `document` argument, once present, is validated in place of the store's data. The
    // operation answers null and has no other result.
    if (a.contains("document")) validateData(a.at("document"), today(e));
    else validateData(e.store().data(), today(e));
    return nullptr;
  });
  // The records the plan leaves out because it cannot read them, for the data check to name.
  r.add("damagedRecords", {}, [](Engine& e, const json::object&) -> json::value {
    json::array out;
    // Each damaged record is turned into JSON, in the order damagedRecords gives them.
    for (const DamagedRecord& d : damagedRecords(e.store().data())) out.push_back(toJson(d));
    return out;
  });
}

}  // namespace lorva::api
