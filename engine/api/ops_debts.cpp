// Operations of the debt maths: argument checks, then engine/plan's debt functions on the engine's
// document and today. `debt` and `bill` are records or their ids.
#include <cstdint>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/core/errors.h"
#include "engine/plan/debt_rates.h"
#include "engine/plan/debts.h"
#include "engine/plan/loans.h"
#include "engine/plan/payoff.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// debtsWithBills of the engine's document, kept while the document stays the same revision (it does
// not depend on today), for the life of the store. Store thread only.
const json::array& cachedDebts(Engine& e) {
  // The document address, revision and replacement count identify the document the cached list was
  // built from. `filled` marks the first build.
  struct Cache {
    const json::value* document = nullptr;
    std::uint64_t revision = 0, replacements = 0;
    bool filled = false;
    json::array debts;
  };
  // One Cache per engine store, handed back on every call. That lets the list survive between
  // operations.
  Cache& cache = e.storeCache<Cache>();
  const Store& store = e.store();
  // The list is rebuilt when any of the three markers differ. The replacement count catches a
  // whole document swapped in even when its address and revision happen to match the old ones.
  if (!cache.filled || cache.document != &store.data() || cache.revision != store.revision() ||
      cache.replacements != store.replacementCount()) {
    cache.debts = debtsWithBills(store.data());
    cache.document = &store.data();
    cache.revision = store.revision();
    cache.replacements = store.replacementCount();
    cache.filled = true;
  }
  // The returned reference points into the cache. It stays valid only until a later call rebuilds
  // the list.
  return cache.debts;
}

// Accepts a debt record or a debt id, which is resolved through argRecord against the "debts"
// collection.
json::value debtArg(Engine& e, const json::object& a) { return argRecord(e, a, "debt", "debts"); }

// A "today" argument, when present, must pass argDate. Without one, the engine clock's date is
// used.
std::string todayArg(Engine& e, const json::object& a) {
  return optText(a, "today") ? argDate(a, "today") : e.clock().todayIso();
}

// Only the exact lowercase words are accepted. Any other value, or a missing one, ends in a
// UserError tied to "strategy".
PayoffStrategy strategyArg(const json::object& a) {
  std::string s = argText(a, "strategy");
  if (s == "avalanche") return PayoffStrategy::avalanche;
  if (s == "snowball") return PayoffStrategy::snowball;
  throw UserError("Estratégia de quitação inválida: use \"avalanche\" ou \"snowball\".", "strategy");
}

}  // namespace

// Each operation here checks its arguments and hands them to the plan functions. None of them
// writes the store.
void registerDebtOps(Registry& r) {
  // Pure maths on the three numbers; it neither reads nor writes the document.
  r.add("rateFromPayment", {"pv", "pmt", "n"}, [](Engine&, const json::object& a) -> json::value {
    return rateFromPayment(argNumber(a, "pv"), argNumber(a, "pmt"), argNumber(a, "n"));
  });
  r.add("installmentPlanRate", {"debt"}, [](Engine& e, const json::object& a) -> json::value {
    std::optional<ImpliedPlan> plan = installmentPlanRate(debtArg(e, a));
    // Debts for which installmentPlanRate finds no plan answer null rather than an error.
    return plan ? impliedPlanToJson(*plan) : json::value(nullptr);
  });
  r.add("debtsWithBills", {}, [](Engine& e, const json::object&) -> json::value { return cachedDebts(e); });
  r.add("linkedCardDebt", {},
        [](Engine& e, const json::object&) -> json::value { return linkedCardDebt(e.store().data()); });
  r.add("totalDebt", {}, [](Engine& e, const json::object&) -> json::value {
    // totalDebt reads the book held by a PlanScope, not the raw document.
    PlanScope scope(e);
    return totalDebt(scope.book());
  });
  // When "debts" is absent or null, the cached debtsWithBills list is simulated. Extra defaults to
  // 0 and rollover to true.
  r.add("payoffPlan", {"debts", "strategy", "extra", "rollover"}, [](Engine& e, const json::object& a) -> json::value {
    PayoffStrategy strategy = strategyArg(a);
    double extra = optNumber(a, "extra").value_or(0);
    bool rollover = optBool(a, "rollover", true);
    const json::value* given = json::field(a, "debts");
    const json::array& debts = given && !given->is_null() ? argArray(a, "debts") : cachedDebts(e);
    return payoffToJson(payoffPlan(debts, strategy, extra, rollover));
  });
  r.add("loanFirstMonth", {"debt"}, [](Engine& e, const json::object& a) -> json::value {
    // A debt without a first month gives null.
    std::optional<std::string> first = loanFirstMonth(debtArg(e, a));
    return first ? json::value(*first) : json::value(nullptr);
  });
  r.add("loanProgress", {"debt", "today"}, [](Engine& e, const json::object& a) -> json::value {
    // Progress is measured as of todayArg, so callers can ask about any date.
    std::optional<LoanProgress> p = loanProgress(debtArg(e, a), todayArg(e, a));
    return p ? loanProgressToJson(*p) : json::value(nullptr);
  });
  // The bill is optional and resolved from "bills". When it is missing, loanSchedule receives a
  // null pointer.
  r.add("loanSchedule", {"debt", "bill", "today"}, [](Engine& e, const json::object& a) -> json::value {
    json::value debt = debtArg(e, a);
    std::optional<json::value> bill = optRecord(e, a, "bill", "bills");
    return loanSchedule(debt, bill ? &*bill : nullptr, todayArg(e, a));
  });
  r.add("loanTotals", {"debt"},
        [](Engine& e, const json::object& a) -> json::value { return loanTotals(debtArg(e, a)); });
}

}  // namespace lorva::api
