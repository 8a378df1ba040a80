// Operations over registered incomes and the 13th salary: the computations of engine/plan/incomes.h and
// thirteenth.h on the engine's document and today, and the write that keeps the 13th records in step.
#include "engine/api/args.h"
#include "engine/api/integer_args.h"
#include "engine/api/op_groups.h"
#include "engine/api/record_args.h"
#include "engine/plan/incomes.h"
#include "engine/plan/thirteenth.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Each operation calls this while it runs, so it reads the document as the store holds it at that
// moment.
const json::value& document(Engine& e) { return e.store().data(); }

// Copies each pointed-to record into a new JSON array, so the reply holds values and no pointers
// into the store. An empty list gives an empty array.
json::value records(const std::vector<const json::object*>& list) {
  json::array out;
  for (const json::object* r : list) out.push_back(*r);
  return out;
}

// Resolves the "income" argument against the document's "incomes" list through argRecord. Every
// per-income operation below gets its income this way.
json::value income(Engine& e, const json::object& a) { return argRecord(e, a, "income", "incomes"); }

// These operations work on one income for one month, except activeIncomes, which reads the whole
// document. Each entry names its arguments, then gives a lambda that reads them through the arg
// helpers.
void registerIncomeFigureOps(Registry& r) {
  r.add("activeIncomes", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    // activeIncomes gives record pointers, and records turns them into a JSON array of copies.
    return records(activeIncomes(document(e), argMonth(a, "month")));
  });
  r.add("grossFor", {"income", "month"},
        [](Engine& e, const json::object& a) -> json::value { return grossFor(income(e, a), argMonth(a, "month")); });
  r.add("deductionValue", {"income", "month", "deduction"}, [](Engine& e, const json::object& a) -> json::value {
    return deductionValue(income(e, a), argMonth(a, "month"), argObject(a, "deduction"));
  });
  r.add("deductionsFor", {"income", "month"}, [](Engine& e, const json::object& a) -> json::value {
    return deductionsFor(income(e, a), argMonth(a, "month"));
  });
  r.add("plannedNet", {"income", "month"},
        [](Engine& e, const json::object& a) -> json::value { return plannedNet(income(e, a), argMonth(a, "month")); });
  r.add("netFor", {"income", "month"},
        [](Engine& e, const json::object& a) -> json::value { return netFor(income(e, a), argMonth(a, "month")); });
  r.add("payDate", {"income", "month"}, [](Engine& e, const json::object& a) -> json::value {
    return json::value(payDate(income(e, a), argMonth(a, "month")));
  });
  r.add("payRuleLabel", {"income"},
        [](Engine& e, const json::object& a) -> json::value { return json::value(payRuleLabel(income(e, a))); });
  r.add("incomeKey", {"income", "month"}, [](Engine& e, const json::object& a) -> json::value {
    return json::value(incomeKey(income(e, a), argMonth(a, "month")));
  });
}

// Month-wide operations over the whole document. receivedInMonth and monthIncomeEntries also take
// today's date from the engine's clock, so the same month can give different results on different
// days.
void registerMonthIncomeOps(Registry& r) {
  r.add("receivedInMonth", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    ReceivedTotal total = receivedInMonth(document(e), argMonth(a, "month"), e.clock().todayIso());
    // The two fields of ReceivedTotal go out as {value, count}.
    return json::object{{"value", total.value}, {"count", total.count}};
  });
  r.add("monthIncomeEntries", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    return monthIncomeEntries(document(e), argMonth(a, "month"), e.clock().todayIso());
  });
  r.add("incomesDueBy", {"month", "date"}, [](Engine& e, const json::object& a) -> json::value {
    return records(incomesDueBy(document(e), argMonth(a, "month"), argDate(a, "date")));
  });
  // These two take no arguments and never touch the engine or the document.
  r.add("employmentTypes", {}, [](Engine&, const json::object&) -> json::value { return employmentTypes(); });
  r.add("deductionPresets", {}, [](Engine&, const json::object&) -> json::value { return deductionPresets(); });
}

void registerThirteenthOps(Registry& r) {
  r.add("inssFor", {"amount"},
        [](Engine&, const json::object& a) -> json::value { return inssFor(argNumber(a, "amount")); });
  r.add("hasThirteenth", {"income"},
        [](Engine& e, const json::object& a) -> json::value { return hasThirteenth(income(e, a)); });
  r.add("thirteenthPayMonths", {"income"}, [](Engine& e, const json::object& a) -> json::value {
    // The pair of months goes out as a two-element array in the same order, [first, second].
    auto [first, second] = thirteenthPayMonths(income(e, a));
    return json::array{first, second};
  });
  r.add("thirteenthShares", {"income", "year", "upToMonth"}, [](Engine& e, const json::object& a) -> json::value {
    // The year must lie in 1..9999. upToMonth is optional and limited to 1..12; when it is absent
    // the value is 12, so the whole year is counted.
    return thirteenthShares(income(e, a), argInteger(a, "year", 1, 9999),
                            optInteger(a, "upToMonth", 1, 12).value_or(12));
  });
  r.add("thirteenthSchedule", {"income", "year", "firstPartAmount"},
        [](Engine& e, const json::object& a) -> json::value {
          auto schedule =
              thirteenthSchedule(income(e, a), argInteger(a, "year", 1, 9999), optNumber(a, "firstPartAmount"));
          // An empty result from thirteenthSchedule is sent as JSON null rather than as an error.
          return schedule ? json::value(std::move(*schedule)) : json::value(nullptr);
        });
  // The maintenance write: an automatic pass, so it does not stamp updatedAt. Returns whether the
  // income list changed.
  r.add("syncThirteenth", {}, [](Engine& e, const json::object&) -> json::value {
    // An empty optional means nothing needs to change. The operation then answers false and writes
    // nothing.
    std::optional<json::array> incomes = syncThirteenth(document(e), e.clock().todayIso());
    if (!incomes) return false;
    // Replaces the whole incomes list in one store change by moving the computed array in. The
    // callback returns true to keep the change.
    e.store().change({"incomes"}, true, [&](json::object& doc) {
      doc["incomes"] = std::move(*incomes);
      return true;
    });
    return true;
  });
}

}  // namespace

// Entry point that adds the three groups of income operations to the registry.
void registerIncomeOps(Registry& r) {
  registerIncomeFigureOps(r);
  registerMonthIncomeOps(r);
  registerThirteenthOps(r);
}

}  // namespace lorva::api
